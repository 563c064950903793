// DeclaredType: what a column's declared type ("nvarchar(64)", "INT", "varchar") means to the
// products the fault database stands in for: the data type code a result field reports, its
// size and its precision.
//
// Codes: tinyint 1, smallint 2, int/integer 3, bigint 5, varchar/char/text 8,
// nvarchar/nchar 13, anything else 0. Sizes: the declared length of a character column (a
// length-less char/varchar/nchar/nvarchar is one character long, as on SQL Server and Sybase;
// text reports its 2^31-1 maximum); nvarchar/nchar lengths are reported in bytes (times 4) on
// SQL Server (client type 3); integer columns report their width in bytes.
//
// Results: nothing fails; a type it cannot read has code 0, size 0 and no integer range.
// integerRange() answers false for a type without one.
#ifndef KORT_PLATFORM_FMDB_DECLAREDTYPE_H
#define KORT_PLATFORM_FMDB_DECLAREDTYPE_H

#include <string>

namespace kORTfmdb {

class DeclaredType {
  public:
    // Parses "word", "word(n)" or "word(p,s)", blanks allowed; anything else gives code 0.
    explicit DeclaredType(const char* declared);

    int dataTypeCode() const { return m_code; }
    long size(int clientType) const;
    long precision() const { return m_precision; }
    bool isCharacter() const { return m_code == 8 || m_code == 13; }
    bool isInteger() const { return m_code == 1 || m_code == 2 || m_code == 3 || m_code == 5; }
    struct IntegerRange {
        long long low;
        long long high;
    };
    // The values of a tinyint (unsigned on SQL Server and Sybase), smallint or int column;
    // false for any other type.
    bool integerRange(IntegerRange* range) const;
    // The declared character length, or 0 when none was written.
    long length() const { return m_length; }

  private:
    std::string m_base;  // lower case
    int m_code = 0;
    long m_length = 0;
    long m_precision = 0;
};

}  // namespace kORTfmdb

#endif
