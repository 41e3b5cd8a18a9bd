#pragma once
// A large G-code program in a private temporary folder, made once per benchmark program
// and removed when it ends.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TBenchProgram {
public:
    /// `bytes` of CR LF lines like "N123 G1 X12.345 Y67.890 F500", written in 1 MiB blocks.
    explicit TBenchProgram(std::int64_t bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvantis-bench-XXXXXX");
        if (!::mkdtemp(pattern.data())) std::abort();
        dir_ = pattern;
        path_ = (dir_ / "big.nc").string();
        std::string block;
        for (int n = 10; block.size() < (1u << 20); n += 10)
            block += "N" + std::to_string(n) + " G1 X" + std::to_string(n % 997) + ".345 Y" +
                     std::to_string(n % 113) + ".890 F500\r\n";
        block.resize(1u << 20);
        std::ofstream out(path_, std::ios::binary);
        for (std::int64_t done = 0; done < bytes; done += std::int64_t(block.size()))
            out.write(block.data(), std::streamsize(std::min<std::int64_t>(
                                        std::int64_t(block.size()), bytes - done)));
    }
    ~TBenchProgram() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TBenchProgram(const TBenchProgram&) = delete;
    TBenchProgram& operator=(const TBenchProgram&) = delete;
    const std::string& path() const { return path_; }

private:
    std::filesystem::path dir_;
    std::string path_;
};

constexpr std::int64_t onegigabyte = std::int64_t(1) << 30;
