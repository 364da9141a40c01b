// The program's icon and picture, kept in the about library's resources; the main window
// and the About window both take their icon from here.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace tovrik {

// The program's icon (256 x 256, scaled down by Qt where smaller sizes are asked for).
QIcon ProgramIcon();

// The program's picture, 300 x 169 pixels, shown in the About window.
QPixmap ProgramPicture();

}  // namespace tovrik
