#pragma once

// How a report prints a value: through a display format (a mask given with
// SetCompMascara) or, without one, in the framework's regional formats.
//
// Masks:
//   number  made of "#" (a digit when there is one), "0" (a digit always),
//           "," (thousands separators in the whole part, wherever it
//           stands there) and "." (where the decimals begin): "#,##0.00"
//           prints 1234.5 as "1.234,50", "0000" prints 7 as "0007",
//           "0.##" prints 2.5 as "2,5";
//   date    made of "dd", "mm", "yyyy", "hh", "nn", "ss" (day, month, year,
//           hour, minute, second, in any letter case) with separators that
//           are neither letters nor digits between them: "dd/mm/yyyy hh:nn".
// The separators printed are those of the framework's regional formats
// (FormatoRegional: "." for thousands and "," for decimals in Brazil).
// Anything else is no mask (EMascaraInvalida).
//
// Without a mask a date prints in the short date format in force, followed
// by " hh:nn:ss" when its time is not midnight; a number with the decimal
// separator in force, no thousands separators and no needless zeros, so
// that codes and transaction numbers print as themselves ("1234567890",
// "1767,26"). A value the mask does not fit (a text that is no number under
// a number mask, a number under a date mask) prints as without a mask.
// Line ends of a text (CR LF, or CR alone as ConsultaSQL ends its lines)
// print as line feeds.

#include "vxframework/reports/MotorRelatorio.h"

#include <QString>
#include <QVariant>

namespace vx::framework {

class EMascaraInvalida : public ERelatorio {
 public:
  using ERelatorio::ERelatorio;
};

// Throws EMascaraInvalida, naming the mask and what is wrong with it, when
// `mascara` is not empty and no mask.
void ValidarMascara(const QString& mascara);

// The text `valor` prints as under `mascara` (empty: none). Throws
// EMascaraInvalida for a mask that is none.
QString FormatarValor(const QVariant& valor, const QString& mascara = {});

}  // namespace vx::framework
