#pragma once
// The programs' About boxes: their version line, made from the four parts of the product version, and
// their layout.

#include <string>

class QDialog;

namespace Orlo {

/// The version text of the four parts a.b.c.d of the product version: "Version a" (unless a is 1),
/// "Release b", the stage of c, " (build d)" and the product name on a line of its own.
std::string VersionText(int a, int b, int c, int d, const std::string& productName);

/// The texts an About box shows of a program's version block.
struct SAboutBoxTexts {
    std::string productName;  ///< its first line titles the group
    std::string version;      ///< the VersionText
    std::string legalCopyright;
    std::string comments;
};

/// Fills `dialog` as an About box: a group titled with the product name's first line that holds the
/// version text, the legal notice and the comments (labels named "version", "legal", "comments", the
/// group "name"), and OK. The dialog keeps a fixed size; long texts wrap past a readable width.
void LayOutAboutBox(QDialog& dialog, const SAboutBoxTexts& texts);

}  // namespace Orlo
