/*
 * Filters a table's planned column drops and column changes in place, so that the caller is left
 * with only the steps that keep stored values. Each change is judged by comparing the column as
 * read with the type and length its field maps to on the client. A step taken out is first traced
 * and offered to the listener, and nothing here touches the database.
 */
#include "QZFMDestructiveSteps.h"

#include "QZFMAlarmFieldProp.h"
#include "QZFMClientTypes.h"
#include "QZFMColumnTypes.h"
#include "QZFMProductSteps.h"
#include "QZFMSchemaChangeSettings.h"
#include "QZFMText.h"
#include "QZFMTrace.h"

namespace qzfm {

namespace {

const long kSqlServerBytesPerChar = 4;

bool isIntegerColumn(SADBType::SADBdt_T code) {
    return code == SADBType::SADBdt_TinyInt || code == SADBType::SADBdt_SmallInt ||
           code == SADBType::SADBdt_Int;
}

bool isTextColumn(SADBType::SADBdt_T code) {
    return code == SADBType::SADBdt_VarChar || code == SADBType::SADBdt_NVarChar;
}

// True when the column `field`'s change would make keeps every value `column` may hold.
bool keepsEveryValue(const SAColumn& column, const QZFMAlarmFieldProp& field, int client) {
    const SADBType::SADBdt_T now = column.Type();
    const SADBType::SADBdt_T next = qzfm::columnTypeOf(field.type, field.length, client);
    // The integer codes rise with their width.
    if (isIntegerColumn(now) && isIntegerColumn(next)) return next >= now;
    if (isTextColumn(now) && isTextColumn(next)) {
        const long factor = client == kClientSqlServer ? kSqlServerBytesPerChar : 1;
        // With SQL Server a field length of 100 covers a reported size up to 400; a column
        // reporting 800 would be shortened, so the change is refused.
        return field.length * factor >= column.Size();
    }
    // Crossing kinds counts as a loss even where the values might convert, such as integer to
    // text.
    return false;
}

void traceLeftOut(const std::string& table, const std::string& step,
                  const QZFMSchemaChangeSettings::LeftToOperatorListener& listener) {
    QZFM_TRACE(QZFM_LEVEL_LIFECYCLE,
               "QZFMAlarmFieldDBInterface::updateTable, table %s, left to the operator: %s",
               table.c_str(), step.c_str());
    if (listener) listener(table, step);
}

}  // namespace

void leaveToOperator(const std::string& table, int client, const std::vector<SAColumn>& columns,
                     std::vector<QZFMAlarmFieldProp*>& toDrop,
                     std::vector<QZFMAlarmFieldProp*>& toUpdate) {
    const QZFMSchemaChangeSettings::LeftToOperatorListener listener =
        QZFMSchemaChangeSettings::leftToOperatorListener();
    // A dropped column loses every value it holds, whatever its type.
    for (const QZFMAlarmFieldProp* field : toDrop)
        traceLeftOut(table, "drop column " + field->dbName, listener);
    // Only the pointers go; the field records are not freed here.
    toDrop.clear();
    std::vector<QZFMAlarmFieldProp*> kept;
    for (QZFMAlarmFieldProp* field : toUpdate) {
        const SAColumn* column = nullptr;
        for (const SAColumn& c : columns)
            if (qzfm::equalsIgnoringCase(c.Name().str(), field->dbName)) column = &c;
        // A field without a column type fails in the change itself, as it always has.
        const SADBType::SADBdt_T code = qzfm::columnTypeOf(field->type, field->length, client);
        // A column not found among those read cannot be judged, so its change is left out too; the
        // null test must come before the dereference.
        if (code != SADBType::SADBdt_Unknown &&
            (column == nullptr || !keepsEveryValue(*column, *field, client))) {
            traceLeftOut(
                table, qzfm::columnChangeStatement(table, *field, qzfm::sqlTypeName(code), client),
                listener);
            continue;
        }
        kept.push_back(field);
    }
    // The kept changes stay in their original order.
    toUpdate.swap(kept);
}

}  // namespace qzfm
