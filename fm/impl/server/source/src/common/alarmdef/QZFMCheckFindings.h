// qzfm::Findings: where the checks of a build put what they find.
//
// Every check that decides whether a definition set is accepted (the field checks, the module
// merge, the extension layout and its slots) traces its finding in the start-up's own words
// and then hands it here. A start-up build (StopAtFirst) keeps nothing: the first rejection
// stops the build, as it always has. A definition check (CollectAll, QZFMDefinitionCheck)
// keeps every finding with the place it stands and lets the build go on past a rejection, so
// that one run names every mistake. Until its first rejection a collecting build takes exactly
// the steps of a start-up build, so both reach the same verdict. Internal (not installed);
// one object per build, no lock.
#ifndef QZFM_ALARMDEF_QZFMCHECKFINDINGS_H
#define QZFM_ALARMDEF_QZFMCHECKFINDINGS_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "QZFMDefinitionCheck.h"

namespace qzfm {

// Where a finding stands before it is resolved to a line and column: a node of one of the
// build's files and, optionally, one of its parameters (by name, or by position in the
// node's parameter list), or the node's child element number `childIndex`. A parameter the
// node does not have places the finding at the node; a node the file does not have, at the
// file's top element.
struct Place {
    static const size_t kNoFile = static_cast<size_t>(-1);
    size_t file = kNoFile;  // the build's file number (QZFMDefinitionCheck's order)
    std::string nodePath;   // adapter path of the node; empty: the file's top
    std::string param;      // parameter name; empty: the node itself (unless an index is set)
    long paramIndex = -1;   // parameter position, when param is empty
    long childIndex = -1;   // child element position, when param is empty
    // Known without the document (a file that cannot be parsed): the line and column.
    int line = 0;
    int column = 0;
    // For a file the build does not read (file kNoFile): its name.
    std::string fileName;
};

// A finding as the checks make it.
struct Finding {
    QZFMDefinitionRule rule;
    QZFMDefinitionFinding::Severity severity;
    Place place;
    std::string field;
    std::string message;
    // Set when this finding only follows from another (cause): the index of that one.
    long causeIndex = -1;
    // The build refuses the field's definition itself (refuseField): it keeps no record of it.
    bool fieldRefused = false;
};

class Findings {
  public:
    enum Mode { StopAtFirst, CollectAll };

    explicit Findings(Mode mode) : m_mode(mode) {}
    Findings(const Findings&) = delete;
    Findings& operator=(const Findings&) = delete;

    bool collecting() const { return m_mode == CollectAll; }

    // The file the build reads now; places made with at() name it.
    void setFile(size_t file) { m_file = file; }
    size_t file() const { return m_file; }
    Place at(std::string nodePath, std::string param = std::string(), long paramIndex = -1) const {
        Place place;
        place.file = m_file;
        place.nodePath = std::move(nodePath);
        place.param = std::move(param);
        place.paramIndex = paramIndex;
        return place;
    }

    // A finding that rejects the set, already traced by the caller. Stopping at the first,
    // nothing is made and false is returned (the build stops); collecting, it is kept and true
    // is returned (the build goes on). `message` is called only when collecting.
    template <typename MakeMessage>
    bool reject(QZFMDefinitionRule rule, Place place, std::string field, MakeMessage message) {
        if (!collecting()) return false;
        std::string text = message();
        add(rule, QZFMDefinitionFinding::SEVERITY_ERROR, std::move(place), std::move(field),
            std::move(text));
        return true;
    }

    // A rejection of the definition of field `field` itself, whatever the rest of the set
    // holds (its type, its width, a negative or unreachable group, a repeat of its name): the
    // build keeps no record of it. The one place that says which findings drop a field.
    template <typename MakeMessage>
    bool refuseField(QZFMDefinitionRule rule, Place place, std::string field, MakeMessage message) {
        if (!reject(rule, std::move(place), std::move(field), message)) return false;
        m_items.back().fieldRefused = true;
        return true;
    }

    // A finding that does not reject the set; kept only when collecting (callers test
    // collecting() first, so a start-up makes no place or message for it).
    void add(QZFMDefinitionRule rule, QZFMDefinitionFinding::Severity severity, Place place,
             std::string field, std::string message) {
        m_items.push_back(Finding{rule, severity, std::move(place), std::move(field),
                                  std::move(message), -1, false});
    }

    std::vector<Finding>& items() { return m_items; }
    size_t size() const { return m_items.size(); }
    bool rejected() const {
        for (const Finding& f : m_items)
            if (f.severity == QZFMDefinitionFinding::SEVERITY_ERROR) return true;
        return false;
    }

  private:
    Mode m_mode;
    size_t m_file = Place::kNoFile;
    std::vector<Finding> m_items;
};

// Quotes a name for a message: 'name'.
inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace qzfm

#endif
