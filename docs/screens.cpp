// Writes the README's pictures of the main screens: screens [examples-folder output-folder].
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "docs/screens.h"

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3) {
        std::cerr << "usage: screens [examples-folder output-folder]\n";
        return 2;
    }
    // Absolute paths: the programs run in a scratch folder of their own.
    const auto examples = std::filesystem::absolute(argc == 3 ? argv[1] : screens::examples_folder());
    const auto output = std::filesystem::absolute(argc == 3 ? argv[2] : screens::pictures_folder());
    try {
        std::filesystem::create_directories(output);
        for (const auto& picture : screens::render_all(examples.string())) {
            const auto path = output / picture.file;
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(picture.svg.data(), static_cast<std::streamsize>(picture.svg.size()));
            out.close();
            if (!out) throw std::runtime_error("cannot write " + path.string());
            std::cout << path.string() << "\n";
        }
    } catch (const std::exception& e) {
        std::cerr << "screens: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
