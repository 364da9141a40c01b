// The About window "Info": the program's name, version and date, the maker's notice and
// contact lines, the program's picture and the warranty disclaimer.
#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <string_view>

#include "base/version.h"

class QKeyEvent;
class QShowEvent;

namespace tovrik {

inline constexpr std::string_view kProgramName = "TOVRIK Telemetry Decoder";
inline constexpr std::string_view kReleaseDate = "22 Dec 2018";
inline constexpr std::string_view kMakerNoticeLine1 = "Ground station software by";
inline constexpr std::string_view kMakerNoticeLine2 = "the VELSAR radio club";
inline constexpr std::string_view kMakerName = "VELSAR";
inline constexpr std::string_view kHomepageCaption = "Homepage:";
inline constexpr std::string_view kHomepage = "velsar.example.org";
inline constexpr std::string_view kEmailCaption = "e-mail:";
inline constexpr std::string_view kEmail = "velsar@example.org";

// The warranty disclaimer of the ISC licence, as one paragraph.
inline constexpr std::string_view kDisclaimer =
    "THE SOFTWARE IS PROVIDED \"AS IS\" AND THE AUTHOR DISCLAIMS ALL WARRANTIES WITH REGARD TO "
    "THIS SOFTWARE INCLUDING ALL IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS. IN NO EVENT "
    "SHALL THE AUTHOR BE LIABLE FOR ANY SPECIAL, DIRECT, INDIRECT, OR CONSEQUENTIAL DAMAGES OR "
    "ANY DAMAGES WHATSOEVER RESULTING FROM LOSS OF USE, DATA OR PROFITS, WHETHER IN AN ACTION OF "
    "CONTRACT, NEGLIGENCE OR OTHER TORTIOUS ACTION, ARISING OUT OF OR IN CONNECTION WITH THE USE "
    "OR PERFORMANCE OF THIS SOFTWARE.";

// Where the address lines lead: the maker's web site and a mail to the maker.
QUrl HomepageUrl();
QUrl EmailUrl();

// «Version 0.2    (22 Dec 2018)»: the version, four spaces, the release date in parentheses.
QString VersionLine();

// The About window. A top-level window of fixed size, never modal, built in code; it has no
// commands but its address links, and is closed with its close box or Esc. Centred on the
// screen when first shown.
class Info : public QWidget {
  Q_OBJECT

 public:
  Info();

 protected:
  void showEvent(QShowEvent* event) override;
  // Esc closes the window.
  void keyPressEvent(QKeyEvent* event) override;
  // A click on the web or e-mail address opens the browser or the mail program.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool centred_ = false;
};

// Shows the one About window. `handle` is the caller's handle to it: the window is created on
// the first call (without owner, deleted when closed, which clears the handle) and later calls
// show, raise and activate the same window.
void ShowInfoWindow(QPointer<Info>& handle);

}  // namespace tovrik
