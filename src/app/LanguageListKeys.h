#pragma once
// The language list browsed with the keyboard: with the list closed, the arrow, Page and
// Home/End keys and a typed first letter only move through the languages (a screen reader
// reads each one); the language switches when one is chosen with Enter or Return (or from the
// open list, by click or Enter).
// Leaving the list without choosing shows the language in use again.
class QComboBox;

namespace sw::app {

void browseWithoutChoosing(QComboBox* list);

} // namespace sw::app
