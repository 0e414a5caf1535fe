/*
 * Runs scan_consent_store and device_in_use against a registry tree held in memory. The tests
 * build trees of Node values: entry() makes one program's pair of times, and user_root() wraps
 * device keys in the path that leads to them. FakeKey walks such a tree through the RegistryKey
 * interface and logs each value read to a list owned by the test, so a test can check both the
 * answer and which keys were consulted for it. Keys hold references to the tree and the list, so
 * both must outlive them.
 */
#include "context/consent_store.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace nilora {
namespace {

// A key tree in memory that records every value read, so tests can see which
// keys the walk looked into.
struct Node {
  std::map<std::string, uint64_t> values;
  // A vector keeps subkeys in the order the test wrote them, and the early-stop test depends on
  // that order.
  std::vector<std::pair<std::string, Node>> children;
  // False makes open() return null for this key, while subkey_name() on its parent still lists it.
  bool openable = true;
};

class FakeKey final : public RegistryKey {
 public:
  FakeKey(const Node& node, std::string path, std::vector<std::string>& reads)
      : node_(node), path_(std::move(path)), reads_(reads) {}

  std::unique_ptr<RegistryKey> open(std::string_view path) override {
    const Node* at = &node_;
    std::string full = path_;
    size_t pos = 0;
    // After the last part pos is size + 1, which ends the loop. A trailing backslash leaves pos
    // equal to size, giving one empty part that is skipped, and an empty path yields a new key on
    // this same node.
    while (pos <= path.size()) {
      size_t end = path.find('\\', pos);
      if (end == std::string_view::npos) end = path.size();
      const std::string part(path.substr(pos, end - pos));
      pos = end + 1;
      if (part.empty()) continue;
      const Node* next = nullptr;
      // Names are compared exactly, whereas lookups in the real registry ignore case.
      for (const auto& [name, child] : at->children)
        if (name == part) next = &child;
      if (!next || !next->openable) return nullptr;
      at = next;
      full += "\\" + part;
    }
    return std::make_unique<FakeKey>(*at, full, reads_);
  }
  // Returning nothing past the last child is what ends an enumeration that counts up from zero.
  std::optional<std::string> subkey_name(uint32_t index) override {
    if (index >= node_.children.size()) return std::nullopt;
    return node_.children[index].first;
  }
  std::optional<uint64_t> read_qword(std::string_view value) override {
    // Logged before the lookup, so an attempt to read a missing value counts as a read too. An
    // entry has the form "HKCU\Software:LastUsedTimeStop".
    reads_.push_back(path_ + ":" + std::string(value));
    auto it = node_.values.find(std::string(value));
    if (it == node_.values.end()) return std::nullopt;
    return it->second;
  }

 private:
  const Node& node_;
  std::string path_;
  std::vector<std::string>& reads_;
};

// An absent argument leaves the value out of the key altogether, which is a different case from a
// stored zero.
Node entry(std::optional<uint64_t> start, std::optional<uint64_t> stop) {
  Node n;
  if (start) n.values["LastUsedTimeStart"] = *start;
  if (stop) n.values["LastUsedTimeStop"] = *stop;
  return n;
}

// HKCU with the consent store path leading to the given device keys.
Node user_root(std::vector<std::pair<std::string, Node>> devices) {
  Node store;
  store.children = std::move(devices);
  Node cur = store;
  // Built from the inside out: each round wraps the tree so far in a parent under the next name.
  // The list therefore runs from the deepest name to the topmost, and the node returned has
  // Software as its only child.
  for (const char* part : {"ConsentStore", "CapabilityAccessManager", "CurrentVersion", "Windows", "Microsoft",
                           "Software"}) {
    Node parent;
    parent.children.emplace_back(part, cur);
    cur = parent;
  }
  return cur;
}

TEST(ConsentStore, EntryInUseNeedsStopZeroAndStartNonZero) {
  struct Case {
    const char* name;
    Node node;
    bool in_use;
  };
  // A missing value is not taken as zero: a start of 100 with a stop of 0 is in use, but a start
  // of 100 with no stop is not.
  const Case cases[] = {
      {"capturing", entry(100, 0), true},
      {"never used", entry(0, 0), false},
      {"stopped", entry(100, 200), false},
      {"stop missing", entry(100, std::nullopt), false},
      {"start missing", entry(std::nullopt, 0), false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> reads;
    FakeKey key(c.node, "e", reads);
    EXPECT_EQ(device_in_use(key), c.in_use) << c.name;
  }
}

TEST(ConsentStore, WalkFindsPackagedAndDesktopProgramsAndStopsEarly) {
  struct Case {
    const char* name;
    Node root;
    CallScan expected;
  };
  Node nonpackaged_in_use;
  nonpackaged_in_use.values["LastUsedTimeStart"] = 5;  // the grouping key's own values are never read
  nonpackaged_in_use.values["LastUsedTimeStop"] = 0;
  nonpackaged_in_use.children = {{"C:#app#a.exe", entry(1, 2)}, {"C:#app#b.exe", entry(9, 0)}};
  // The copy keeps the grouping key's own 5 and 0. Taken for an entry, those times would count as
  // in use and turn the idle cases true.
  Node nonpackaged_idle = nonpackaged_in_use;
  nonpackaged_idle.children = {{"C:#app#a.exe", entry(1, 2)}};
  Node mic_store_app;
  mic_store_app.children = {{"Microsoft.App_x", entry(7, 0)}};
  Node mic_unopenable_child;
  // Its times of 7 and 0 would count as in use if the key could be opened, so the expected false
  // shows that it was passed over.
  Node closed = entry(7, 0);
  closed.openable = false;
  mic_unopenable_child.children = {{"Locked", closed}, {"Other", entry(3, 4)}};
  Node cam_in_use;
  cam_in_use.children = {{"NonPackaged", nonpackaged_in_use}};
  Node mic_idle;
  mic_idle.children = {{"NonPackaged", nonpackaged_idle}, {"Store.App", entry(0, 0)}};
  Node wrong_case;
  Node grouping_without_times = nonpackaged_in_use;
  // Without times, "nonpackaged" taken as an ordinary entry is not in use. Its child b.exe is (9,
  // 0), so the result would turn true if the grouping name were matched in any case.
  grouping_without_times.values.clear();
  wrong_case.children = {{"nonpackaged", grouping_without_times}};

  // The expected pair is in_call, then unknown. One device key is enough for a definite no; the
  // scan is unknown only when both are absent.
  const Case cases[] = {
      {"store app on the microphone", user_root({{"microphone", mic_store_app}}), {true, false}},
      {"desktop program on the webcam", user_root({{"microphone", mic_idle}, {"webcam", cam_in_use}}), {true, false}},
      {"nothing capturing", user_root({{"microphone", mic_idle}, {"webcam", mic_idle}}), {false, false}},
      {"only one device key", user_root({{"webcam", mic_idle}}), {false, false}},
      {"neither device key", user_root({}), {false, true}},
      {"unopenable entries are skipped", user_root({{"microphone", mic_unopenable_child}}), {false, false}},
      {"grouping name is case-sensitive", user_root({{"microphone", wrong_case}}), {false, false}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> reads;
    FakeKey hkcu(c.root, "HKCU", reads);
    const CallScan got = scan_consent_store(hkcu);
    EXPECT_EQ(got.in_call, c.expected.in_call) << c.name;
    EXPECT_EQ(got.unknown, c.expected.unknown) << c.name;
    // This ending fits only the grouping key's own value. A program below it is logged as
    // "NonPackaged\C:#app#a.exe:LastUsedTimeStop", which does not match.
    for (const auto& r : reads) EXPECT_FALSE(r.ends_with("NonPackaged:LastUsedTimeStop")) << c.name << " read " << r;
  }
}

// A and B are in use under both devices, so the result alone could not show an early stop. The
// read log has to prove it, by naming neither B nor the webcam.
TEST(ConsentStore, WalkStopsAtTheFirstEntryInUse) {
  Node mic;
  mic.children = {{"A", entry(1, 0)}, {"B", entry(1, 0)}};
  Node root = user_root({{"microphone", mic}, {"webcam", mic}});
  std::vector<std::string> reads;
  FakeKey hkcu(root, "HKCU", reads);
  EXPECT_TRUE(scan_consent_store(hkcu).in_call);
  for (const auto& r : reads) EXPECT_EQ(r.find("\\B:"), std::string::npos) << r;
  for (const auto& r : reads) EXPECT_EQ(r.find("webcam"), std::string::npos) << r;
}

}  // namespace
}  // namespace nilora
