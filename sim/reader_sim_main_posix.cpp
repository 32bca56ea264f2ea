// reader-sim: the virtual reader on a pseudo-terminal, for trying the serial build by hand.
// Prints the slave path to open as the serial port and serves until interrupted.
#include "sim/field_description.h"
#include "sim/pty_peer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void usage(std::FILE* to)
{
    std::fputs("usage: reader-sim [--field CARDS] | --version | --help\n"
               "Runs a virtual reader on a pseudo-terminal and prints its path; Ctrl-C stops it.\n"
               "CARDS: \"empty\" or cards separated by ';', each \"<kind> <serial hex>\" with kind\n"
               "classic1k, classic4k, ultralight, iso15693, typeb or typeb-plain (default:\n"
               "READER_SIM_FIELD, else one classic1k A1B2C3D4).\n",
               to);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* field = std::getenv("READER_SIM_FIELD");
    const char* fieldSource = "READER_SIM_FIELD";
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--field") == 0 && i + 1 < argc) {
            field = argv[++i];
            fieldSource = "--field";
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("reader-sim %s\n", READER_SDK_VERSION);
            return 0;
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage(stdout);
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }

    sim::VirtualReader reader;
    std::string problem;
    if (field && *field && !sim::placeField(reader, field, &problem)) {
        std::fprintf(stderr, "reader-sim: %s: %s\n", fieldSource, sim::fieldProblemText(problem).c_str());
        return 2;
    }

    // Block the stop signals before the peer's thread starts, so only sigwait sees them.
    // A shell starts background programs with SIGINT ignored; an ignored signal never arrives.
    sigset_t stops;
    sigemptyset(&stops);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(s, SIG_DFL);
        sigaddset(&stops, s);
    }
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);

    try {
        sim::PtyPeer peer(reader);
        std::printf("%s\n", peer.slavePath().c_str());
        std::fflush(stdout);
        int signal = 0;
        sigwait(&stops, &signal);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "reader-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
