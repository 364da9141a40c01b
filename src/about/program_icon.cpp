// Loads the icon and picture from the resources compiled into this static library.
#include "about/program_icon.h"

#include <QString>

// Q_INIT_RESOURCE declares the resource's registration function where it stands, so it must
// be used at global namespace scope. A static library's resources are not registered on their
// own: without this call the linker would drop them.
static void RegisterAboutResources() { Q_INIT_RESOURCE(about); }

namespace tovrik {
namespace {

constexpr char kIconPath[] = ":/tovrik/icon.png";
constexpr char kPicturePath[] = ":/tovrik/picture.png";

// Registers the resources on first use, once.
void EnsureResources() {
  static const bool registered = (RegisterAboutResources(), true);
  (void)registered;
}

}  // namespace

QIcon ProgramIcon() {
  EnsureResources();
  return QIcon(QString::fromLatin1(kIconPath));
}

QPixmap ProgramPicture() {
  EnsureResources();
  return QPixmap(QString::fromLatin1(kPicturePath));
}

}  // namespace tovrik
