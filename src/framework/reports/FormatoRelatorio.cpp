/*
 * Turns a report value into printed text, either through a display mask or, when there is none, in
 * the regional default formats. LerMascara reads a mask into one of three shapes: none, a number
 * mask or a date mask. FormatarValor then sends the value to FormatarNumero or FormatarData when
 * its type or text fits that shape. Any value the mask does not fit, including values under an
 * empty mask, goes to Padrao. Every separator printed comes from FormatoRegional at the moment of
 * formatting, so nothing regional is cached here.
 */
#include "vxframework/reports/FormatoRelatorio.h"

#include "vxframework/services/VXFormatacao.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace vx::framework {

namespace {

// A number mask taken apart.
struct TMascaraNumero {
  // Only "0" counts here, since "#" in the whole part never forces a digit: "#,##0" gives 1.
  int DigitosInteiros = 0;  // the "0" of the whole part
  // Position of the last "0" after the point: "0.#0#" gives 2, so 1.5 prints as "1,50".
  int DecimaisMinimos = 0;  // up to the last "0" after the point
  // Number of decimals the value is rounded to before trailing zeros are trimmed: "0.#0#" gives 3.
  int DecimaisMaximos = 0;  // every "#" and "0" after the point
  bool Milhares = false;
};

// A date mask taken apart: codes ("dd", "mm"...) and the separators
// between them.
struct TPedacoData {
  bool Codigo;
  QString Texto;  // the code in lower case, or the separator
};
using TMascaraData = std::vector<TPedacoData>;

using TMascara = std::variant<std::monostate, TMascaraNumero, TMascaraData>;

// Raises the framework's mask exception with the whole mask quoted and the reason appended.
[[noreturn]] void Recusar(const QString& mascara, const std::string& motivo) {
  throw EMascaraInvalida("Máscara de exibição inválida \"" + mascara.toStdString() +
                         "\": " + motivo);
}

// Scans the mask one character at a time; a "." switches every later digit to the decimal part.
// "#,##0.00" yields Milhares true, one integer digit, and two minimum and two maximum decimals. A
// "," may stand anywhere before the point and only turns grouping on. Any other character, or a
// mask with no digit at all, is refused.
TMascaraNumero LerMascaraNumero(const QString& mascara) {
  TMascaraNumero lida;
  bool decimais = false;
  bool digito = false;
  for (const QChar c : mascara) {
    if (c == QLatin1Char('.')) {
      if (decimais) {
        Recusar(mascara, "mais de um ponto decimal");
      }
      decimais = true;
    } else if (c == QLatin1Char(',')) {
      if (decimais) {
        Recusar(mascara, "separador de milhares depois do ponto decimal");
      }
      lida.Milhares = true;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      digito = true;
      if (decimais) {
        ++lida.DecimaisMaximos;
        if (c == QLatin1Char('0')) {
          lida.DecimaisMinimos = lida.DecimaisMaximos;
        }
      } else if (c == QLatin1Char('0')) {
        ++lida.DigitosInteiros;
      }
    } else {
      Recusar(mascara, "o caractere \"" + QString(c).toStdString() +
                           "\" não é de máscara numérica (# 0 , .)");
    }
  }
  if (!digito) {
    Recusar(mascara, "nenhum dígito (# ou 0)");
  }
  return lida;
}

// Splits the mask into codes and separator runs. "dd/mm/yyyy hh:nn" yields dd, "/", mm, "/", yyyy,
// " ", hh, ":", nn.
TMascaraData LerMascaraData(const QString& mascara) {
  static const char* const kCodigos[] = {"yyyy", "dd", "mm", "hh", "nn", "ss"};
  TMascaraData lida;
  bool codigo = false;
  for (int i = 0; i < mascara.size();) {
    const QChar c = mascara.at(i);
    // Any letter must begin one of the six codes, matched in any case but stored in the lower-case
    // form from kCodigos. So "d/m" or "dia" is refused rather than printed literally.
    if (c.isLetter()) {
      bool achou = false;
      for (const char* candidato : kCodigos) {
        const QString texto = QString::fromLatin1(candidato);
        if (mascara.mid(i, texto.size()).compare(texto, Qt::CaseInsensitive) == 0) {
          lida.push_back({true, texto});
          i += texto.size();
          achou = true;
          codigo = true;
          break;
        }
      }
      if (!achou) {
        Recusar(mascara, "\"" + mascara.mid(i).toStdString() +
                             "\" não começa por um código de data (dd mm yyyy hh nn ss)");
      }
      continue;
    }
    if (c.isDigit()) {
      Recusar(mascara, "dígito \"" + QString(c).toStdString() + "\" numa máscara de data");
    }
    // Consecutive separator characters are merged into one piece, so " - " stays a single
    // separator.
    if (!lida.empty() && !lida.back().Codigo) {
      lida.back().Texto += c;
    } else {
      lida.push_back({false, QString(c)});
    }
    ++i;
  }
  if (!codigo) {
    Recusar(mascara, "nenhum código de data");
  }
  return lida;
}

// The choice is made by content alone: any letter makes it a date mask, otherwise it is read as a
// number mask. So "0.00x" is refused as a date mask, not as a number mask.
TMascara LerMascara(const QString& mascara) {
  if (mascara.isEmpty()) {
    return std::monostate{};
  }
  for (const QChar c : mascara) {
    if (c.isLetter()) {
      return LerMascaraData(mascara);
    }
  }
  return LerMascaraNumero(mascara);
}

// Two-digit zero-padded field: 7 gives "07".
QString Dois(int n) {
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The final branch handles "ss", the only code left once the other five are tested.
QString FormatarData(const QDateTime& data, const TMascaraData& mascara) {
  QString texto;
  for (const TPedacoData& pedaco : mascara) {
    if (!pedaco.Codigo) {
      texto += pedaco.Texto;
    } else if (pedaco.Texto == QLatin1String("yyyy")) {
      // The year is padded to four digits, so year 99 prints as "0099".
      texto += QStringLiteral("%1").arg(data.date().year(), 4, 10, QLatin1Char('0'));
    } else if (pedaco.Texto == QLatin1String("dd")) {
      texto += Dois(data.date().day());
    } else if (pedaco.Texto == QLatin1String("mm")) {
      texto += Dois(data.date().month());
    } else if (pedaco.Texto == QLatin1String("hh")) {
      texto += Dois(data.time().hour());
    } else if (pedaco.Texto == QLatin1String("nn")) {
      texto += Dois(data.time().minute());
    } else {
      texto += Dois(data.time().second());
    }
  }
  return texto;
}

// Builds the date through FormatarDataCurta, then appends the time only when it is not exactly
// midnight.
QString DataPadrao(const QDateTime& data) {
  const QDate dia = data.date();
  QString texto = QString::fromStdString(
      FormatarDataCurta(DateTime{dia.year(), dia.month(), dia.day(), 0, 0, 0}));
  const QTime hora = data.time();
  if (hora.hour() != 0 || hora.minute() != 0 || hora.second() != 0) {
    texto += QLatin1Char(' ') + Dois(hora.hour()) + QLatin1Char(':') + Dois(hora.minute()) +
             QLatin1Char(':') + Dois(hora.second());
  }
  return texto;
}

// The whole part with a separator every three digits.
QString ComMilhares(const QString& inteiro, QChar separador) {
  QString texto;
  const int n = inteiro.size();
  for (int i = 0; i < n; ++i) {
    // A separator goes before each position that leaves a multiple of three digits to its right.
    // For "1234567", separators go before index 1 and index 4, giving "1.234.567".
    if (i > 0 && (n - i) % 3 == 0) {
      texto += separador;
    }
    texto += inteiro.at(i);
  }
  return texto;
}

QString FormatarNumero(double numero, const TMascaraNumero& mascara) {
  const TFormatoRegional regional = FormatoRegional();
  // Formats the absolute value; the sign is added at the end, only if something nonzero is
  // printed.
  const QString fixo = QString::number(std::fabs(numero), 'f', mascara.DecimaisMaximos);
  const int ponto = fixo.indexOf(QLatin1Char('.'));
  QString inteiro = ponto < 0 ? fixo : fixo.left(ponto);
  QString decimais = ponto < 0 ? QString() : fixo.mid(ponto + 1);
  // Trailing zeros are dropped only down to DecimaisMinimos. Under "0.0#", 2.5 is fixed as "2.50"
  // and trimmed to "2.5".
  while (decimais.size() > mascara.DecimaisMinimos && decimais.endsWith(QLatin1Char('0'))) {
    decimais.chop(1);
  }
  // A lone zero whole part is cleared so that "#" masks can print ".5" as ",5". A "0" in the mask
  // then pads it back: "0.##" gives "0,5".
  if (inteiro == QLatin1String("0")) {
    inteiro.clear();
  }
  while (inteiro.size() < mascara.DigitosInteiros) {
    inteiro.prepend(QLatin1Char('0'));
  }
  if (mascara.Milhares) {
    inteiro = ComMilhares(inteiro, QLatin1Char(regional.SeparadorMilhar));
  }
  QString texto = inteiro;
  if (!decimais.isEmpty()) {
    texto += QLatin1Char(regional.SeparadorDecimal) + decimais;
  }
  const bool algumDigito = std::any_of(
      texto.begin(), texto.end(), [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
  // Prevents "-0" or "-0,00" when a small negative value rounds to zero under the mask.
  if (numero < 0 && algumDigito) {
    texto.prepend(QLatin1Char('-'));
  }
  return texto;
}

// As few digits as keep the value (15 significant ones, as a double holds),
// the decimal separator in force, no thousands separators.
QString NumeroPadrao(double numero) {
  if (!std::isfinite(numero)) {
    return QString::number(numero);
  }
  if (numero == 0) {
    return QStringLiteral("0");
  }
  // Number of digits before the point. For 1767.26 it is 4, so 11 decimals are asked for; for
  // 1e-20 the clamp gives 15 decimals, which trim to "0".
  const int magnitude = int(std::floor(std::log10(std::fabs(numero)))) + 1;
  const int decimais = std::clamp(15 - magnitude, 0, 15);
  QString texto = QString::number(numero, 'f', decimais);
  if (texto.contains(QLatin1Char('.'))) {
    while (texto.endsWith(QLatin1Char('0'))) {
      texto.chop(1);
    }
    if (texto.endsWith(QLatin1Char('.'))) {
      texto.chop(1);
    }
  }
  // A tiny negative value trims to "-0", which is printed as "0".
  if (texto == QLatin1String("-0")) {
    texto = QStringLiteral("0");
  }
  return texto.replace(QLatin1Char('.'), QLatin1Char(FormatoRegional().SeparadorDecimal));
}

// Only integer and floating types qualify; bool, char and numeric text do not.
bool EhNumero(const QVariant& valor) {
  switch (static_cast<QMetaType::Type>(valor.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

bool EhData(const QVariant& valor) {
  const auto tipo = static_cast<QMetaType::Type>(valor.type());
  return tipo == QMetaType::QDateTime || tipo == QMetaType::QDate;
}

// A text as a number: "1234.5", or in the regional form "1.234,5".
bool NumeroDoTexto(QString texto, double& numero) {
  texto = texto.trimmed();
  if (texto.isEmpty()) {
    return false;
  }
  bool ok = false;
  // The C form is tried first, so a text valid in both forms, such as "1.234", is read as 1.234.
  // The regional rewrite is only tried when the C parse fails.
  numero = QLocale::c().toDouble(texto, &ok);
  if (ok) {
    return true;
  }
  const TFormatoRegional regional = FormatoRegional();
  // "1.234,5" with "." for thousands and "," for decimals becomes "1234.5" before the second
  // attempt.
  texto.remove(QLatin1Char(regional.SeparadorMilhar))
      .replace(QLatin1Char(regional.SeparadorDecimal), QLatin1Char('.'));
  numero = QLocale::c().toDouble(texto, &ok);
  return ok;
}

// Tries ISO date-time with milliseconds, then plain ISO date-time, then a bare ISO date at
// midnight. It returns an invalid QDateTime when none of them parses.
QDateTime DataDoTexto(const QString& texto) {
  QDateTime data = QDateTime::fromString(texto.trimmed(), Qt::ISODateWithMs);
  if (!data.isValid()) {
    data = QDateTime::fromString(texto.trimmed(), Qt::ISODate);
  }
  if (!data.isValid()) {
    const QDate dia = QDate::fromString(texto.trimmed(), Qt::ISODate);
    if (dia.isValid()) {
      data = QDateTime(dia, QTime(0, 0));
    }
  }
  return data;
}

// Line ends as line feeds.
QString Linhas(QString texto) {
  return texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
      .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// A date the database gave as text (SQLite keeps dates as text): the
// whole text in ISO form, "2026-12-14", "2026-12-14 20:14:14",
// "2026-12-14T20:14:14.000".
bool TextoDeData(const QString& texto, QDateTime& data) {
  static const QRegularExpression iso(
      QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d{1,6})?)?)?$"));
  if (!iso.match(texto).hasMatch()) {
    return false;
  }
  // Qt's ISO parsing expects "T" between date and time, so the space form allowed by the pattern
  // is rewritten first.
  data = DataDoTexto(QString(texto).replace(QLatin1Char(' '), QLatin1Char('T')));
  return data.isValid();
}

// Checks text in ISO date form first, so a date stored as text prints like a real date. Only Int
// and LongLong keep their exact integer text. Every other numeric type goes through a double, and
// anything else prints as text with normalized line ends.
QString Padrao(const QVariant& valor) {
  QDateTime doTexto;
  if (valor.type() == QVariant::String && TextoDeData(valor.toString(), doTexto)) {
    return DataPadrao(doTexto);
  }
  if (EhData(valor)) {
    const QDateTime data = valor.toDateTime();
    // An invalid date value prints as empty text.
    return data.isValid() ? DataPadrao(data) : QString();
  }
  if (EhNumero(valor)) {
    if (valor.type() == QVariant::LongLong || valor.type() == QVariant::Int) {
      return QString::number(valor.toLongLong());
    }
    return NumeroPadrao(valor.toDouble());
  }
  return Linhas(valor.toString());
}

}  // namespace

// Parses only for its exceptions; the parsed mask is discarded.
void ValidarMascara(const QString& mascara) {
  LerMascara(mascara);
}

QString FormatarValor(const QVariant& valor, const QString& mascara) {
  // The mask is read before the null check, so an invalid mask throws even for a null value.
  const TMascara lida = LerMascara(mascara);
  if (!valor.isValid() || valor.isNull()) {
    return QString();
  }
  // A number mask also accepts text that NumeroDoTexto can read. Anything else drops through to
  // the default format at the end.
  if (const auto* numero = std::get_if<TMascaraNumero>(&lida)) {
    double n = 0;
    if (EhNumero(valor)) {
      return FormatarNumero(valor.toDouble(), *numero);
    }
    if (valor.type() == QVariant::String && NumeroDoTexto(valor.toString(), n)) {
      return FormatarNumero(n, *numero);
    }
  } else if (const auto* data = std::get_if<TMascaraData>(&lida)) {
    if (EhData(valor)) {
      return FormatarData(valor.toDateTime(), *data);
    }
    if (valor.type() == QVariant::String) {
      const QDateTime lidaDoTexto = DataDoTexto(valor.toString());
      if (lidaDoTexto.isValid()) {
        return FormatarData(lidaDoTexto, *data);
      }
    }
  }
  return Padrao(valor);
}

}  // namespace vx::framework
