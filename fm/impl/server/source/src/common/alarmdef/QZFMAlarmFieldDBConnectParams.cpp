/*
 * Copies the six connection texts member by member, in the copy constructor and the assignment
 * alike, so a text added to the struct must be added to both lists or copies lose it.
 */
#include "QZFMAlarmFieldDBConnectParams.h"

QZFMAlarmFieldDBConnectParams::QZFMAlarmFieldDBConnectParams() = default;

QZFMAlarmFieldDBConnectParams::QZFMAlarmFieldDBConnectParams(
    const QZFMAlarmFieldDBConnectParams& other)
    : m_serverName(other.m_serverName),
      m_serverPort(other.m_serverPort),
      m_databaseName(other.m_databaseName),
      m_userName(other.m_userName),
      m_userCredential(other.m_userCredential),
      m_charset(other.m_charset) {}

QZFMAlarmFieldDBConnectParams& QZFMAlarmFieldDBConnectParams::operator=(
    const QZFMAlarmFieldDBConnectParams& other) {
    // Self-assignment needs no test, since assigning a string to itself keeps its value.
    m_serverName = other.m_serverName;
    m_serverPort = other.m_serverPort;
    m_databaseName = other.m_databaseName;
    m_userName = other.m_userName;
    m_userCredential = other.m_userCredential;
    m_charset = other.m_charset;
    return *this;
}

QZFMAlarmFieldDBConnectParams::~QZFMAlarmFieldDBConnectParams() = default;
