// The daemon's own log: a switch decided once at start-up, and one
// formatting function that sends each message to the system log.
#pragma once

// Levels of LogWrite.
enum { KRBN_LOG_INFO = 0, KRBN_LOG_ERROR = 1, KRBN_LOG_DEBUG = 2 };

void LogInit();
bool IsLogEnabled();
void LogWrite(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
