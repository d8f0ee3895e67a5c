#pragma once
// Which message goes to which control when the window's captions are applied: the caption pass
// looks each control up by its objectName and sets the message's text, in this order (a control
// named twice ends with the later text). The texts themselves, English defaults included, live
// only in the message table.
#include <span>

namespace sw::lang {

struct CaptionBinding {
    int id;                  // a message of the message table
    const char* controlName; // objectName of the button, check box, option, frame or label
};

// In application order: 10000 ... 10023, then 100024, then 10024 ... 10057, then the later
// 40001 and 40002 (the formats panel's job count). Ids shown on two labels appear twice in a
// row; 100016 ("Resume") is not part of it.
std::span<const CaptionBinding> captionTable();

// The id the caption pass finally gives the control of this name (its last binding); 0 for none.
int captionIdOf(const char* controlName);

} // namespace sw::lang
