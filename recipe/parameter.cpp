/*
 * Reads one parameter node's texts as numbers, gathers them into a ParameterDefinition and prints
 * them as an indented listing. The numeric defaults and the definition's other fields come through
 * MetaParameter, so an absent key counts as empty text and not as an error.
 */
#include "recipe/parameter.h"

#include <ostream>

#include "utils/core/units/number_text.h"

namespace Orlo::Processing {

// Names the ptree assignment explicitly because the iterator yields a plain ptree. The whole
// subtree is copied, so later changes to the source node don't show here.
Parameter& Parameter::Assign(const ptree::const_assoc_iterator& child) {
    ptree::operator=(child->second);
    return *this;
}

double Parameter::DefaultDouble() const {
    return NumberText::ToDouble(MetaParameter("default"));
}

long Parameter::DefaultLong() const {
    // Whole part of the leading number, as the catalogue's integer defaults are read everywhere.
    return static_cast<long>(NumberText::ToInteger(MetaParameter("default")));
}

std::string Parameter::MetaParameter(const std::string& key) const {
    // The dot separates levels: "a.b" looks for child "a", then for "b" below it.
    const auto child = get_child_optional(ptree::path_type(key, '.'));
    return child ? child->data() : std::string();
}

void Parameter::GetParameterDefinition(Corvel4::ParameterDefinition& d) const {
    d.name = Name();
    d.group_name = MetaParameter("group_name");
    d.description = MetaParameter("description");
    d.type = MetaParameter("type");
    d.default_value = MetaParameter("default");
    d.min = MetaParameter("min");
    d.max = MetaParameter("max");
    d.resolution = MetaParameter("resolution");
    d.units = MetaParameter("units");
    d.list = MetaParameter("list");
    d.delim = MetaParameter("delim");
    d.destination = MetaParameter("destination");
}

void Parameter::Show(std::ostream& out, int depth) const {
    // A negative depth is cut to 0, since converted to size_t it would ask for an enormous string.
    out << std::string(static_cast<std::size_t>(depth > 0 ? depth : 0), '\t') << Name() << ": \n";
    ShowParameterMetrics(out, *this, depth + 1);
}

void Parameter::ShowParameterMetrics(std::ostream& out, const ptree& node, int depth) {
    for (const auto& [key, child] : node) {
        if (depth >= 1) out << std::string(static_cast<std::size_t>(depth), '\t');
        out << key << ": ";
        // A node with text takes one line and its children are not visited; only a node without
        // text is descended into.
        if (!child.data().empty()) {
            out << child.data() << '\n';
        } else {
            out << '\n';
            ShowParameterMetrics(out, child, depth + 1);
        }
    }
}

}  // namespace Orlo::Processing
