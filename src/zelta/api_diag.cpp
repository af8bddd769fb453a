// Exported diagnostic test entry points.
#include "zelta.h"

ZC_EXPORT ZeltaStatus ZELTA_GetSFPData(ZeltaDevice *device, uint8_t *buffer)
{
    ZeltaProfile p("ZELTA_GetSFPData");
    return FC_GetSFPData(device, buffer);
}

ZC_EXPORT LoopbackTestResult ZELTA_DiagnosticsLoopBackTest(ZeltaDevice *device, DiagParam *params)
{
    ZeltaProfile p("ZELTA_DiagnosticsLoopBackTest");
    return FC_DiagnosticsLoopBackTest(device, params);
}

ZC_EXPORT RWBufferTestResult *ZELTA_DiagnosticsReadWriteBufferTest(ZeltaDevice *device, DiagParam *params)
{
    ZeltaProfile p("ZELTA_DiagnosticsReadWriteBufferTest");
    return FC_DiagnosticsReadWriteBufferTest(device, params);
}

ZC_EXPORT void ZELTA_FreeRWBufferTestResultList(RWBufferTestResult *list)
{
    ZeltaProfile p("ZELTA_FreeRWBufferTestResultList");
    FC_FreeRWBufferTestResultList(list);
}

ZC_EXPORT ZeltaStatus ZELTA_DiagnosticsLoopBackTestPaced(ZeltaDevice *device, DiagParam *params,
                                                         LoopbackTestResult *result, ZeltaStatsPace *pace)
{
    ZeltaProfile p("ZELTA_DiagnosticsLoopBackTestPaced");
    return FC_DiagnosticsLoopBackTestPaced(device, params, result, pace);
}

ZC_EXPORT ZeltaStatus ZELTA_DiagnosticsEchoElsTest(ZeltaDevice *device, const char *destination, int32_t count,
                                                   uint32_t stopOnError, uint16_t addressType,
                                                   ElsEchoTestResult *result)
{
    ZeltaProfile p("ZELTA_DiagnosticsEchoElsTest");
    return FC_DiagnosticsEchoElsTest(device, destination, count, stopOnError, addressType, result);
}

ZC_EXPORT ZeltaStatus ZELTA_DiagnosticsRDPTest(ZeltaDevice *device, uint8_t *response, uint32_t *size)
{
    ZeltaProfile p("ZELTA_DiagnosticsRDPTest");
    return FC_DiagnosticsRDPTest(device, response, size);
}

ZC_EXPORT ZeltaStatus ZELTA_DiagnosticsFCPingTest(ZeltaDevice *device, const char *wwpn, int32_t count,
                                                  uint32_t stopOnError, uint32_t *elapsedMs, char *message,
                                                  uint32_t messageSize)
{
    ZeltaProfile p("ZELTA_DiagnosticsFCPingTest");
    return FC_DiagnosticsFCPingTest(device, wwpn, count, stopOnError, elapsedMs, message, messageSize);
}

ZC_EXPORT ZeltaStatus ZELTA_DiagnosticsCTCommand(ZeltaDevice *device, const char *wwpn, int32_t count,
                                                 uint32_t stopOnError, uint32_t *elapsedMs, char *message,
                                                 uint32_t messageSize, uint32_t command)
{
    ZeltaProfile p("ZELTA_DiagnosticsCTCommand");
    return FC_DiagnosticsCTCommand(device, wwpn, count, stopOnError, elapsedMs, message, messageSize, command);
}

ZC_EXPORT ZeltaStatus ZELTA_DiagnosticsCTCommandPaced(ZeltaDevice *device, const char *wwpn, int32_t count,
                                                      uint32_t stopOnError, uint32_t *elapsedMs, char *message,
                                                      uint32_t messageSize, uint32_t command, ZeltaStatsPace *pace)
{
    ZeltaProfile p("ZELTA_DiagnosticsCTCommandPaced");
    return FC_DiagnosticsCTCommandPaced(device, wwpn, count, stopOnError, elapsedMs, message, messageSize, command,
                                        pace);
}

ZC_EXPORT DiagParam ZELTA_ResetToDefaultSettings(ZeltaDevice *device, uint32_t testKind)
{
    ZeltaProfile p("ZELTA_ResetToDefaultSettings");
    return FC_ResetToDefaultSettings(device, testKind);
}

// Takes no lock: it must reach the test that holds the diagnostics.
ZC_EXPORT void ZELTA_AbortDiagTest(ZeltaDevice *, uint32_t)
{
    ZeltaProfile p("ZELTA_AbortDiagTest");
    FC_AbortDiagTest();
}
