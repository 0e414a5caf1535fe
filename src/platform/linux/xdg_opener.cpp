#include "platform/linux/xdg_opener.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace nilora {

Status XdgOpener::open(std::string_view address) {
  // One argument, no shell: the address is never split or interpreted. An
  // address that starts with "-" would read as an option of xdg-open.
  if (address.empty() || address.front() == '-') return fail(AppError::invalid("invalid address"));
  const QString text = QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()));
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), QStringList{text}))
    return fail(AppError::io("xdg-open could not be started"));
  return {};
}

}  // namespace nilora
