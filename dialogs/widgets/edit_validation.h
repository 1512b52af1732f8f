#pragma once
// Small helpers of the programs' dialogs and frames: keystroke checking of number fields with a range
// message, fitting an image into a rectangle, and the default printer's name.

#include <QRect>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QWidget;

namespace Orlo {

/// Checks a number field after each change. The text is cut before the first character that is not a
/// digit, a single "." or (when `negative`) a leading "-"; then, unless both bounds are -1, a value outside
/// [minimum, maximum] (compared at `decimals`) is clamped to the nearer bound, written back, and the user
/// is told "Valid values are min to max". An empty field passes. False when the text was changed.
bool ValidateEditNo(QLineEdit* edit, bool negative, double minimum, double maximum, int decimals);

/// The largest rectangle of the image's proportions that fits `into` (found in steps of 1%), centred in it.
/// An image or a rectangle without area gives an empty rectangle at the centre of `into`.
QRect ScaleImage(int width, int height, const QRect& into);

/// The name of the default printer into `name` (`size` characters, the terminator included); on success
/// true and `size` set to the length with the terminator. A buffer too small gives false with the size
/// needed. Without a default printer the user is told so over `owner`, and false.
bool ORLOGetDefaultPrinter(char* name, uint32_t* size, QWidget* owner = nullptr);

/// The lookup of the default printer's name (nothing when there is none); replaceable for tests.
using DefaultPrinterLookup = std::function<std::optional<std::string>()>;

/// While it lives, ORLOGetDefaultPrinter on this thread asks `lookup` instead of the system; gone with
/// the block that made it, however the block ends. Scopes nest.
class CScopedPrinterLookup {
public:
    explicit CScopedPrinterLookup(DefaultPrinterLookup lookup);
    ~CScopedPrinterLookup();
    CScopedPrinterLookup(const CScopedPrinterLookup&) = delete;
    CScopedPrinterLookup& operator=(const CScopedPrinterLookup&) = delete;

private:
    friend bool ORLOGetDefaultPrinter(char* name, uint32_t* size, QWidget* owner);

    DefaultPrinterLookup lookup_;
    CScopedPrinterLookup* outer_;
};

}  // namespace Orlo
