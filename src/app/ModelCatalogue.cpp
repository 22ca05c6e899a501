/*
 * Filters a JSON list down to the entries that are maps holding a non-empty string "value" and, if
 * present, a string "label". Defect gives an empty string for a usable entry and the reason
 * otherwise. UsableEntries logs each rejected entry with its index and that reason.
 */
#include "app/ModelCatalogue.h"

#include "diag/Log.h"

#include <memory>

namespace app {

std::string CModelCatalogue::Defect(const jsondata::Data& entry)
{
    if (entry.GetType() != jsondata::TYPE_MAP)
        return "not an object";
    std::string value;
    if (!entry.GetString("value", &value))
        return "no string \"value\"";
    if (value.empty())
        return "an empty \"value\"";
    const jsondata::Data label = entry.Get("label");
    // A missing label passes; only a present label of another type fails.
    if (label.GetRoot() && label.GetType() != jsondata::TYPE_STRING)
        return "a \"label\" that is not a string";
    return {};
}

jsondata::Data CModelCatalogue::UsableEntries(const jsondata::Data& list)
{
    jsondata::Data usable(std::make_shared<jsondata::List>());   // a list also when nothing is kept
    for (size_t i = 0; i < list.Size(); ++i) {
        const jsondata::Data entry = list.GetAt(i);
        const std::string defect = Defect(entry);
        if (defect.empty())
            usable.Append(entry);
        else
            SVLOG("ModelCatalogue entry %u skipped: %s", unsigned(i), defect.c_str());
    }
    return usable;
}

} // namespace app
