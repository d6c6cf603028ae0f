#pragma once

// How the desk's fields look: a field the user may not change looks it
// (the window's colour behind the text, not an edit's white), and a number
// field is as wide as its digits, not the whole row.

class QAbstractItemView;
class QAbstractScrollArea;
class QLineEdit;
class QWidget;

namespace vx::desk {

// Makes `campo` read-only (or editable again) with the look of it: a read-only
// field is drawn on the window's colour.
void AparenciaSomenteLeitura(QLineEdit& campo, bool somenteLeitura = true);
// A read-only text box or grid: drawn on the window's colour too.
void AparenciaSomenteLeitura(QAbstractScrollArea& area);

// Sizes `campo` to `digitos` digits and half a digit of air (with the frame
// and margins of its style) and takes no more than that many characters.
void LarguraDigitos(QLineEdit& campo, int digitos);

}  // namespace vx::desk
