// Helpers for the settings-file tests: hand-written hex fixtures and a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace velmo::test {

inline std::string fixturePath(const std::string& name) {
    return std::string(VELMO_TEST_DATA_DIR) + "/sites/fixtures/" + name;
}

inline std::string readRawFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// A hex fixture: pairs of hex digits separated by white space; "#" starts a comment to the end of the line.
inline std::string readHexFixture(const std::string& name) {
    std::string text = readRawFile(fixturePath(name));
    EXPECT_FALSE(text.empty()) << "missing fixture " << name;
    std::string bytes;
    int high = -1;
    bool comment = false;
    for (char c : text) {
        if (comment) {
            comment = c != '\n';
            continue;
        }
        if (c == '#') {
            comment = true;
        } else if (std::isxdigit(static_cast<unsigned char>(c))) {
            int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
            if (high < 0) {
                high = v;
            } else {
                bytes.push_back(static_cast<char>(high * 16 + v));
                high = -1;
            }
        } else {
            EXPECT_TRUE(std::isspace(static_cast<unsigned char>(c))) << "bad character in " << name;
            EXPECT_LT(high, 0) << "split byte in " << name;
        }
    }
    EXPECT_LT(high, 0) << "odd digit count in " << name;
    return bytes;
}

// A fresh folder under the system's temporary folder, removed with its contents afterwards. path ends with
// "/".
struct ScratchDir {
    std::string path;
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "velmo-sites-XXXXXX").string();
        char* made = ::mkdtemp(tmpl.data());
        EXPECT_NE(made, nullptr);
        path = tmpl + "/";
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return path + name; }
    size_t entryCount() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(path)) ++n;
        return n;
    }
};

inline void writeRawFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Random bytes of random length up to maxLength, from a fixed seed so failures repeat.
inline std::string randomBytes(std::mt19937& rng, size_t maxLength) {
    std::uniform_int_distribution<size_t> len(0, maxLength);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string s(len(rng), '\0');
    for (char& c : s) c = static_cast<char>(byte(rng));
    return s;
}

} // namespace velmo::test
