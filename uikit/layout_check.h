// Checks of a laid-out control tree, for look tests: texts cut at an edge, and controls that
// overlap or stick out of the layout that places them. Each fault names its control.
#pragma once

#include <string>
#include <vector>

#include "uikit/control.h"

namespace uikit {

class CPaintManagerUI;

struct LayoutFault {
    std::string control;  // its name, or its class and where it sits when it has none
    std::string text;     // the text concerned, if any
    std::string problem;
};

// Visible controls whose text is neither whole in its rectangle nor ended by the kit's ellipsis.
std::vector<LayoutFault> FindCutTexts(CControlUI& root, CPaintManagerUI& manager);

// Visible, non-floating controls that overlap a sibling in a stacking layout, or that a
// non-scrolling layout places partly outside itself.
std::vector<LayoutFault> FindMisplacedControls(CControlUI& root);

// Marks that a reader pairs with the wrong words: a picture-only button right after a label in
// a row (a sort button after its heading) that lies outside the label's column, which ends
// where the next label begins, or nearer another label's words than its own; and an option
// (radio button or check box) without words of its own, whose indicator is read with whatever
// words stand beside it.
std::vector<LayoutFault> FindStrayMarks(CControlUI& root, CPaintManagerUI& manager);

// The name of a control for a report: its own, else its class under its nearest named ancestor.
std::string DescribeControl(const CControlUI& control);

}  // namespace uikit
