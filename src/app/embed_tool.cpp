// nilora-embed: turns the front end's build output into data of the program.
//
//   nilora-embed <web dist folder> <out .cpp> <out .blob>
//
// Every file under the folder becomes one Brotli-compressed entry keyed by its
// served path ("/pet.html", "/assets/..."). Each page gets the content security
// policy as its first head element, listing the SHA-256 of every script, so
// the web engine runs only the scripts that were built with the program.
// The blob holds the compressed bytes back to back; the .cpp holds the sorted
// table and pulls the blob in with .incbin, which keeps compiling fast.

#include <brotli/encode.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Entry {
  std::string path;
  QByteArray raw;
  QByteArray packed;
  std::size_t offset = 0;
};

int die(const std::string& text) {
  std::fprintf(stderr, "nilora-embed: %s\n", text.c_str());
  return 1;
}

bool ends_with(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

QByteArray compress(const QByteArray& raw) {
  std::size_t size = BrotliEncoderMaxCompressedSize(static_cast<std::size_t>(raw.size()));
  if (size == 0) size = static_cast<std::size_t>(raw.size()) + 1024;
  QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             static_cast<std::size_t>(raw.size()), reinterpret_cast<const uint8_t*>(raw.constData()),
                             &size, reinterpret_cast<uint8_t*>(out.data())))
    return {};
  out.resize(static_cast<qsizetype>(size));
  return out;
}

// C++ string literal for a path (paths are plain, but stay safe for any byte).
std::string literal(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool write_file(const QString& path, const QByteArray& data) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(data) == data.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return die("usage: nilora-embed <web dist folder> <out .cpp> <out .blob>");
  const QString dist = QString::fromLocal8Bit(argv[1]);
  const QString out_cpp = QString::fromLocal8Bit(argv[2]);
  const QString out_blob = QString::fromLocal8Bit(argv[3]);

  QDir root(dist);
  if (!root.exists() || !QFileInfo::exists(root.filePath("pet.html")))
    return die("the front end is not built: " + dist.toStdString() +
               "/pet.html is missing. Run `npm run build` in web/ first (scripts/build.sh does it).");

  std::vector<Entry> entries;
  QDirIterator it(dist, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return die("cannot read " + file.toStdString());
    Entry e;
    e.path = "/" + root.relativeFilePath(file).toStdString();
    e.raw = f.readAll();
    entries.push_back(std::move(e));
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });

  std::vector<std::string> hashes;
  for (const Entry& e : entries) {
    if (!ends_with(e.path, ".js")) continue;
    const QByteArray digest = QCryptographicHash::hash(e.raw, QCryptographicHash::Sha256).toBase64();
    hashes.push_back("'sha256-" + digest.toStdString() + "'");
  }
  std::sort(hashes.begin(), hashes.end());

  // connect-src: pages reach the native side only through the web channel,
  // which is no network connection, so they may open none at all.
  std::string script_src = "'self'";
  for (const auto& h : hashes) script_src += " " + h;
  const std::string policy = "default-src 'self'; connect-src 'none'; font-src 'self'; img-src 'self' data:; "
                             "script-src " + script_src + "; style-src 'self'; style-src-attr 'unsafe-inline'";

  for (Entry& e : entries) {
    if (!ends_with(e.path, ".html")) continue;
    const qsizetype head = e.raw.indexOf("<head");
    qsizetype close = head < 0 ? -1 : e.raw.indexOf('>', head);
    if (close < 0) return die(e.path + " has no <head> element to carry its content security policy");
    // After the charset declaration, which must stay within the first 1024
    // bytes; before every script, which the policy must already govern.
    const qsizetype charset = e.raw.indexOf("<meta charset", close);
    const qsizetype script = e.raw.indexOf("<script", close);
    if (charset >= 0 && (script < 0 || charset < script)) close = e.raw.indexOf('>', charset);
    const std::string meta = "\n    <meta http-equiv=\"Content-Security-Policy\" content=\"" + policy + "\" />";
    e.raw.insert(close + 1, QByteArray::fromStdString(meta));
  }

  QByteArray blob;
  for (Entry& e : entries) {
    e.packed = compress(e.raw);
    if (e.packed.isNull() && !e.raw.isEmpty()) return die("Brotli failed on " + e.path);
    e.offset = static_cast<std::size_t>(blob.size());
    blob += e.packed;
  }
  const QByteArray fingerprint = QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toHex();

  std::string cpp;
  cpp += "// Generated by nilora-embed from the front end's build output. Do not edit.\n";
  cpp += "// blob sha256 " + fingerprint.toStdString() + "\n";
  cpp += "#include \"embedded_files.h\"\n\n";
  std::string blob_path = QFileInfo(out_blob).absoluteFilePath().toStdString();
  cpp += "__asm__(\".section .rodata\\n\"\n        \".global nilora_web_blob\\n\"\n        \".hidden nilora_web_blob\\n\"\n"
         "        \".balign 16\\n\"\n        \"nilora_web_blob:\\n\"\n        \".incbin \\\"" + blob_path + "\\\"\\n\"\n"
         "        \".byte 0\\n\"\n        \".previous\\n\");\n\n";
  cpp += "extern \"C\" const unsigned char nilora_web_blob[];\n\n";
  cpp += "namespace nilora::shell {\n\n";
  cpp += "const unsigned char* const kEmbeddedBlob = nilora_web_blob;\n\n";
  cpp += "const EmbeddedEntry kEmbeddedEntries[] = {\n";
  for (const Entry& e : entries)
    cpp += "    {" + literal(e.path) + ", " + std::to_string(e.offset) + "u, " + std::to_string(e.packed.size()) + "u, " +
           std::to_string(e.raw.size()) + "u},\n";
  cpp += "};\nconst std::size_t kEmbeddedCount = " + std::to_string(entries.size()) + ";\n\n";
  cpp += "const char* const kScriptHashes[] = {\n";
  for (const auto& h : hashes) cpp += "    " + literal(h) + ",\n";
  if (hashes.empty()) cpp += "    nullptr,\n";
  cpp += "};\nconst std::size_t kScriptHashCount = " + std::to_string(hashes.size()) + ";\n\n";
  cpp += "const char* const kContentPolicy = " + literal(policy) + ";\n\n";
  cpp += "}  // namespace nilora::shell\n";

  if (!write_file(out_blob, blob)) return die("cannot write " + out_blob.toStdString());
  if (!write_file(out_cpp, QByteArray::fromStdString(cpp))) return die("cannot write " + out_cpp.toStdString());
  return 0;
}
