#include "config/IconvConverter.h"

#include <cerrno>

namespace kORTcommon {

namespace {
const iconv_t kClosed = reinterpret_cast<iconv_t>(-1);
}

IconvConverter::~IconvConverter() { close(); }

void IconvConverter::close() {
    if (m_cd != kClosed) {
        iconv_close(m_cd);
        m_cd = kClosed;
    }
}

int IconvConverter::open(const char* fromEncoding) {
    close();
    iconv_t cd = iconv_open("UTF-8", fromEncoding);
    if (cd == kClosed) return errno != 0 ? errno : EINVAL;
    m_cd = cd;
    return 0;
}

IconvConverter::Result IconvConverter::toUtf8(const char* data, size_t size, std::string* out) {
    out->clear();
    if (m_cd == kClosed) return Result{SYSTEM_ERROR, 0, EBADF, 0, 0};
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);  // start from the initial shift state

    // Most definition files are ASCII-heavy; start with a little headroom and grow as needed.
    out->resize(size + size / 2 + 16);
    char* in = const_cast<char*>(data);  // iconv's signature is not const-correct
    size_t inLeft = size;
    size_t written = 0;
    for (;;) {
        // Once the input is used up, a final call with a null input writes any pending
        // shift sequence.
        const bool flushing = inLeft == 0;
        char* dst = &(*out)[written];
        size_t dstLeft = out->size() - written;
        size_t rc = flushing ? iconv(m_cd, nullptr, nullptr, &dst, &dstLeft)
                             : iconv(m_cd, &in, &inLeft, &dst, &dstLeft);
        written = out->size() - dstLeft;
        if (rc != static_cast<size_t>(-1)) {
            if (flushing) break;
            continue;
        }
        const size_t offset = size - inLeft;
        switch (errno) {
            case E2BIG:
                out->resize(out->size() * 2);
                continue;
            case EILSEQ:
                return failure(INVALID_SEQUENCE, offset, EILSEQ, written, out);
            case EINVAL:
                return failure(INCOMPLETE_SEQUENCE, offset, EINVAL, written, out);
            default:
                return failure(SYSTEM_ERROR, offset, errno, written, out);
        }
    }
    out->resize(written);
    return Result{OK, size, 0, 0, 0};
}

IconvConverter::Result IconvConverter::failure(Status status, size_t offset, int error,
                                               size_t written, std::string* out) {
    // The text before the failing byte did convert: its lines and characters place the byte
    // in the file whatever the source encoding.
    Result result{status, offset, error, 1, 1};
    for (size_t i = 0; i < written; ++i) {
        const unsigned char byte = static_cast<unsigned char>((*out)[i]);
        if (byte == '\n') {
            ++result.line;
            result.column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++result.column;
        }
    }
    out->clear();
    return result;
}

}  // namespace kORTcommon
