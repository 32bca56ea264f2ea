// The six skins of the workbench ("skin1" ... "Skin6"), style sheets applied to every window.
#pragma once

#include <QString>

namespace cardbench {

inline constexpr int kSkinCount = 6;
inline constexpr int kStartSkin = 4;  // "Skin5"

QString skinName(int index);
// Applies skin `index` (0 to 5) to the whole program; out of range does nothing.
void applySkin(int index);
// The index of the skin in force, -1 before the first.
int currentSkin();

}  // namespace cardbench
