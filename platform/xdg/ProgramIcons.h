#pragma once
// The icon of a Windows program: the images of the first icon group resource (RT_GROUP_ICON)
// of a PE file, each with its icon resource (RT_ICON), as Windows shows them for the file.

#include <filesystem>
#include <string>
#include <vector>

namespace xdg {

// One image of an icon, as the icon theme stores it.
struct IconPicture {
    int width = 0;
    int height = 0;
    std::string png;  // the image as a PNG file
};

// One image per size, the one with the most colours where the group holds several; empty
// when the file cannot be read, is not a PE file or holds no icon group. The file is read
// in small pieces where they lie: memory does not grow with the program's size, and a
// damaged file gives fewer images or none, never a read outside what it holds.
std::vector<IconPicture> ProgramIcons(const std::filesystem::path& file);

// The product's own icon at the sizes a menu asks for most (16, 32, 48) and at its own: the
// icon of a program that has none.
std::vector<IconPicture> ProductIcons();

}  // namespace xdg
