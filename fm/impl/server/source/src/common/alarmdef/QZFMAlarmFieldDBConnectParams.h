// QZFMAlarmFieldDBConnectParams: connection settings that a schema maintenance object carries
// for its users. Six texts, all empty on construction; the library itself neither fills nor
// reads them (the alarm database is reached through the fault-database library's own
// settings), so they travel with the object only when it is copied.
#ifndef QZFM_ALARMDEF_QZFMALARMFIELDDBCONNECTPARAMS_H
#define QZFM_ALARMDEF_QZFMALARMFIELDDBCONNECTPARAMS_H

#include <string>

#include "QZFMExport.h"

struct QZFM_EXPORT QZFMAlarmFieldDBConnectParams {
    QZFMAlarmFieldDBConnectParams();
    QZFMAlarmFieldDBConnectParams(const QZFMAlarmFieldDBConnectParams& other);
    QZFMAlarmFieldDBConnectParams& operator=(const QZFMAlarmFieldDBConnectParams& other);
    ~QZFMAlarmFieldDBConnectParams();

    std::string m_serverName;
    std::string m_serverPort;
    std::string m_databaseName;
    std::string m_userName;
    std::string m_userCredential;
    std::string m_charset;
};

#endif
