/*
 * Runs a private Xvfb server and turns its screen into plain RGB pixels. Both the server start and
 * the screenshot first look their tool up on the PATH. start() learns the display name from the
 * server through a pipe, and a caller passes that name to take_screenshot(), which runs xwd and
 * hands the captured dump to parse_xwd(). Screenshots therefore need a successful start() first,
 * and stop() ends and reaps the server.
 */
#include "x11_support.h"

#include "test_support.h"

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

std::string find_program(const char *name)
{
    const char *path = std::getenv("PATH");
    const std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        // The last entry has no colon; ending it at size() puts start past size() below, which
        // ends the loop.
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return "";
}

bool xvfb_server::start()
{
    const std::string xvfb = find_program("Xvfb");
    if (xvfb.empty())
        return false;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // no server outlives a crashed test
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
              "-nolisten", "tcp", static_cast<char *>(nullptr));
        // If exec fails, this exit closes the write end, so the parent reads end of file and
        // start() returns false.
        _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see end of file when
    // the child dies early. A failed fork also ends there, with an empty number.
    close(fds[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (number.empty())
        return false;
    display = ":" + number;
    return true;
}

void xvfb_server::stop()
{
    // The guard matters: kill() with pid -1 would signal every process we may signal.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

namespace
{

uint32_t be32(const std::string &s, size_t at)
{
    // Going through unsigned char keeps bytes of 0x80 and up from being sign-extended into the
    // higher bits.
    return static_cast<uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

int mask_shift(uint32_t mask)
{
    int s = 0;
    // A mask of 0x00FF0000 gives 16; the test for zero keeps an empty mask from looping forever.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

} // namespace

bool parse_xwd(const std::string &d, screenshot *out, std::string *why)
{
    if (d.size() < 100) {
        *why = "short XWD header";
        return false;
    }
    const uint32_t header_size = be32(d, 0), width = be32(d, 16), height = be32(d, 20);
    const uint32_t byte_order = be32(d, 28), bits_per_pixel = be32(d, 44);
    const uint32_t bytes_per_line = be32(d, 48);
    const uint32_t masks[3] = {be32(d, 56), be32(d, 60), be32(d, 64)};
    const uint32_t ncolors = be32(d, 76);
    // Pixels follow the header and a colour table of 12 bytes per entry.
    const size_t data = header_size + static_cast<size_t>(ncolors) * 12;
    const uint32_t bytes = bits_per_pixel / 8;
    if ((bytes != 3 && bytes != 4) ||
        d.size() < data + static_cast<size_t>(bytes_per_line) * height) {
        *why = "unexpected XWD layout: " + std::to_string(bits_per_pixel) + " bits per pixel";
        return false;
    }
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->rgb.resize(static_cast<size_t>(width) * height);
    const auto *base = reinterpret_cast<const unsigned char *>(d.data()) + data;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are stepped by bytes_per_line, since they may be padded beyond width * bytes.
            const unsigned char *p = base + static_cast<size_t>(y) * bytes_per_line + x * bytes;
            uint32_t v = 0;
            for (uint32_t i = 0; i < bytes; ++i) // byte order 0: least significant first
                v |= uint32_t(p[i]) << (8 * (byte_order == 0 ? i : bytes - 1 - i));
            uint32_t c = 0;
            // With byte order 0, bytes 33 22 11 00 give v = 0x00112233; a first mask of 0xFF0000
            // then extracts 0x11 and places it at bit 16.
            for (int i = 0; i < 3; ++i)
                c |= ((v & masks[i]) >> mask_shift(masks[i]) & 0xFF) << (16 - 8 * i);
            out->rgb[static_cast<size_t>(y) * width + x] = c;
        }
    return true;
}

bool take_screenshot(const std::string &display, screenshot *shot, std::string *why)
{
    const std::string xwd = find_program("xwd");
    if (xwd.empty()) {
        *why = "xwd (x11-apps) is not installed";
        return false;
    }
    const program_result r = run_program({xwd, "-root", "-silent", "-display", display}, "/tmp");
    if (r.status != 0) {
        *why = "xwd failed: " + r.err;
        return false;
    }
    return parse_xwd(r.out, shot, why);
}
