// A program as a user of the libraries writes one: it runs one
// command-line command, or opens an adapter through the device-management
// API with its events on and leaves it open, and returns from main, so the
// process ends while whatever it left behind is destroyed.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

extern "C" uint32_t RunFCCommandLine(int32_t argc, char **argv);
extern "C" uint32_t SDOpenDevice(uint32_t instance, uint32_t *handle);
extern "C" uint32_t SDEnableAen(uint32_t handle);
// The access library's event-database semaphore key.
extern "C" int32_t db_semkey;

int main(int argc, char **argv)
{
    // The tests give the program a semaphore of their own.
    const char *key = getenv("CLI_PROBE_DB_SEMKEY");
    if (key != nullptr)
        db_semkey = (int32_t)strtol(key, nullptr, 10);
    if (getenv("CLI_PROBE_SD_OPEN") != nullptr) {
        uint32_t handle = 0;
        uint32_t rc = SDOpenDevice(0, &handle);
        if (rc == 0)
            rc = SDEnableAen(handle);
        // Long enough for the event thread to poll the driver many times.
        usleep(300000);
        return rc == 0 ? 0 : 3;
    }
    return RunFCCommandLine(argc, argv) == 0 ? 0 : 3;
}
