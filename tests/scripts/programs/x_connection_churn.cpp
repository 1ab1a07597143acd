// Opens and closes connections to the X display named by DISPLAY as fast
// as it can, from several processes at once, the way a test run's
// programs come and go; prints "<failed> of <tried> connections failed" and
// exits 0 when none did, 1 otherwise.
//
// Arguments: the number of processes and the connections each opens.
#include <X11/Xlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: x_connection_churn PROCESSES CONNECTIONS\n");
        return 2;
    }
    const int processes   = std::atoi(argv[1]);
    const int connections = std::atoi(argv[2]);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t child = fork();
        if (child == 0) {
            int failed = 0;
            for (int i = 0; i < connections; ++i) {
                Display* display = XOpenDisplay(nullptr);
                if (display == nullptr) {
                    ++failed;
                } else {
                    XCloseDisplay(display);
                }
            }
            _exit(failed > 255 ? 255 : failed);
        }
        if (child > 0) children.push_back(child);
    }
    int failed = 0;
    for (const pid_t child : children) {
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
            failed += connections;
        } else {
            failed += WEXITSTATUS(status);
        }
    }
    std::printf("%d of %d connections failed\n", failed, processes * connections);
    return failed == 0 && static_cast<int>(children.size()) == processes ? 0 : 1;
}
