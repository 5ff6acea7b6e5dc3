/*
 * Prints a receivable note in text mode on an installation's own form, with the layout held as
 * data instead of code. A static table describes each form by rows, columns and a few switches;
 * formularioDuplicata finds the entry for a model, and ImprimeDuplicataInstalacao takes it with a
 * note and places the fields one by one. Small helpers choose the address and compose the street
 * and payment-place lines in the variant the form names. A zero row or column means the form lacks
 * that field, so the printing code runs the same way for all forms. A new form normally needs only
 * a new table entry.
 */
#include "receivables/duplicatas_instalacao.h"

#include "core/dialogos.h"
#include "core/digitos.h"
#include "core/formato.h"
#include "print/motor_impressao.h"

#include <vector>

namespace krav {

namespace formulario {

/// A place on the page; row 0: not printed.
struct Pos {
    // The zero defaults let a table entry simply omit a field its form does not have.
    int l = 0, c = 0;
};
/// A field at a column of its row; column 0: not printed. Width 0 prints the
/// text as it is; otherwise a value with two decimals right-aligned to the
/// width, with the thousands separator when `milhar`.
struct Num {
    int c = 0, w = 0;
    bool milhar = false;
};
// Shorthand for `milhar` in the table below: {1, 12, G} is column 1, width 12, with thousands
// separators.
constexpr bool G = true;

/// Street lines over the chosen address; `Separada`: street and number
/// each at its own place.
enum class Rua { S1, S2, S3, S4, S5, S6, Separada };
/// Payment-place lines.
enum class Praca { Nenhuma, P1, P2, P3, P4, P5, P6, P7, P8 };

// ASCII control characters sent as the form's `pitch`. ESC/P printers take SI as the start of
// condensed type and DC2 as its end.
const char* const DC2 = "\x12";
const char* const SI = "\x0F";

} // namespace formulario

using namespace formulario;

// One form's layout, a plain aggregate filled with designated initializers. C++ wants those in
// declaration order, so moving a member here can break entries of the table, and a new member
// needs a default that leaves the existing forms unchanged.
struct FormularioDuplicata {
    // Models that share one layout. A number may stand in one entry only, because the lookup stops
    // at the first match.
    std::vector<int> modelos{};
    int linhas = 36, colunas = 80;
    // Sent at row 1, column 1. An empty string sends nothing; it must not be null, as its first
    // character is read.
    const char* pitch = DC2;
    bool sempreAbre = true;  ///< false: opened and closed only without remote printing
    // Shows a message and waits for it before the note's fields are placed.
    bool perguntaAntes = false;
    // Shows a message after the note has been printed, before the caller can go on to the next.
    bool pausa = false;
    Pos data{};
    int colMes = 0, colAno = 0;  ///< set: the date in three parts, day at `data`
    Pos vendedor{};
    // Row shared by the five fields that follow.
    int linhaValores = 0;
    // In order: invoice total, invoice number, receivable value, receivable number and due date
    // text.
    Num nv{}, n{}, v{}, d{}, t{};
    int linhaDesconto = 0;
    // Percentage, amount and limit date of the discount, all on linhaDesconto.
    Num p{}, a{}, dt{};
    // Row of the daily charge; 0 leaves out both label and value. A form that sets it must also
    // set colRotuloJuro, since the label is placed without a check of its column.
    int linhaJuro = 0;
    int colRotuloJuro = 0;
    const char* rotuloJuro = "R$:";
    Num j{};
    Pos nome{}, codigo{};
    Rua rua = Rua::S1;
    Pos endereco{}, numero{}, bairro{}, telefone{};
    Pos cidade{}, estado{}, cep{};
    const char* rotuloCep = "";
    bool cidadeComCep = false;      ///< city + " - " + CEP in one text at `cidade`
    // The row of cidadeCob alone decides for all three, so set them together.
    Pos cidadeCob{}, estadoCob{}, cepCob{};  ///< set: the billing address's places when it is chosen
    Praca praca = Praca::P1;
    Pos localPraca{};
    // When set, "OU " and the installation's city are placed here, on the row of localPraca, which
    // must then be set too.
    int colPraca2 = 0;
    Pos cnpj{}, ie{};
    // Lines and characters per line for the amount in words. The defaults hold 3 * 58 = 174
    // characters; the rest is not printed.
    int extLinhas = 3, extLargura = 58;
    Pos extenso{};
    // Uses the main address even when a billing one is filled.
    bool soEnderecoPrincipal = false;
    bool percentualSemSinal = false;
    bool duplicataMeio = false;        ///< characters 2 to 8 of the receivable number
    bool valorNoTotal = false;         ///< the receivable's value in the invoice-total column
    bool vencimentoCurto = false;      ///< due text cut to characters 1-6 and 9-10
    Pos ordemCompra{};
    // Row of a second place for the invoice number and the receivable's value; 0 when the form has
    // none.
    int linhaCanhoto = 0;
    Num canhotoN{}, canhotoV{};
};

namespace {

// clang-format off
const std::vector<FormularioDuplicata>& formulariosDuplicata()
{
    // Built at the first call and kept for the rest of the program, so pointers into it stay
    // valid. Reading an entry: .data = {6, 50} is row 6, column 50, while .v = {28, 12} is column
    // 28, width 12, on the row given by linhaValores.
    static const std::vector<FormularioDuplicata> tabela = {
        {.modelos = {10}, .linhas = 36, .colunas = 132, .data = {6, 50},
         .linhaValores = 11, .nv = {6, 12}, .n = {21}, .v = {28, 12}, .d = {42}, .t = {53},
         .linhaDesconto = 13, .p = {21}, .a = {30, 12}, .dt = {52},
         .linhaJuro = 14, .colRotuloJuro = 24, .j = {30, 12},
         .nome = {16, 23}, .codigo = {16, 72}, .endereco = {17, 23},
         .cidade = {18, 23}, .estado = {18, 61}, .cep = {18, 67}, .rotuloCep = "CEP : ",
         .localPraca = {19, 23}, .cnpj = {20, 23}, .ie = {20, 63}, .extLargura = 58, .extenso = {22, 24}},
        {.modelos = {13}, .data = {9, 54},
         .linhaValores = 14, .nv = {1, 12, G}, .n = {17}, .v = {25, 12, G}, .d = {40}, .t = {52},
         .linhaDesconto = 16, .p = {21}, .a = {33, 12}, .dt = {53},
         .linhaJuro = 17, .colRotuloJuro = 23, .j = {27, 12, G},
         .nome = {19, 23}, .codigo = {19, 65}, .rua = Rua::S2, .endereco = {20, 23},
         .cidade = {21, 23}, .estado = {21, 65}, .cep = {22, 65},
         .localPraca = {22, 23}, .cnpj = {23, 23}, .ie = {23, 65}, .extLargura = 57, .extenso = {25, 21}},
        {.modelos = {48}, .data = {8, 54},
         .linhaValores = 13, .nv = {4, 12, G}, .n = {20}, .v = {31, 12, G}, .d = {46}, .t = {57},
         .linhaDesconto = 15, .p = {23}, .a = {33, 12}, .dt = {55},
         .linhaJuro = 16, .colRotuloJuro = 23, .j = {27, 12, G},
         .nome = {18, 23}, .codigo = {18, 70}, .rua = Rua::S2, .endereco = {19, 23},
         .cidade = {20, 23}, .estado = {20, 70}, .cep = {21, 70},
         .localPraca = {21, 23}, .cnpj = {22, 23}, .ie = {22, 61}, .extLargura = 55, .extenso = {24, 24},
         .vencimentoCurto = true},
        {.modelos = {53, 135}, .linhas = 36, .colunas = 132, .pitch = SI, .data = {9, 95},
         .linhaValores = 13, .nv = {15, 12}, .n = {35}, .v = {55, 12}, .d = {75}, .t = {90},
         .linhaDesconto = 15, .p = {35}, .a = {45, 12}, .dt = {80},
         .linhaJuro = 16, .colRotuloJuro = 35, .rotuloJuro = "JUROS DE R$:", .j = {49, 12},
         .nome = {18, 35}, .codigo = {18, 120}, .rua = Rua::Separada, .endereco = {19, 35}, .numero = {19, 80},
         .cidade = {20, 35}, .estado = {20, 100}, .cep = {20, 110},
         .cidadeCob = {20, 90}, .estadoCob = {20, 115}, .cepCob = {20, 120},
         .praca = Praca::P2, .localPraca = {21, 35}, .cnpj = {22, 35}, .ie = {22, 115},
         .extLargura = 80, .extenso = {24, 40}},
        {.modelos = {54}, .linhas = 37, .pitch = "", .pausa = true, .data = {10, 60},
         .linhaValores = 14, .n = {8}, .v = {22, 12}, .d = {40}, .t = {52},
         .linhaDesconto = 16, .p = {33}, .dt = {49},
         .linhaJuro = 18, .colRotuloJuro = 38, .rotuloJuro = "JUROS DE R$:", .j = {51, 12},
         .nome = {20, 38}, .codigo = {20, 72}, .rua = Rua::Separada, .endereco = {21, 38}, .numero = {21, 72},
         .cidade = {22, 38}, .estado = {22, 75}, .cep = {22, 61},
         .praca = Praca::Nenhuma, .cnpj = {25, 38}, .ie = {25, 70}, .extLargura = 45, .extenso = {27, 35},
         .soEnderecoPrincipal = true},
        {.modelos = {56}, .linhas = 36, .colunas = 132, .pitch = SI, .data = {7, 90},
         .linhaValores = 11, .nv = {10, 12}, .n = {30}, .v = {45, 12}, .d = {75}, .t = {90},
         .linhaDesconto = 13, .p = {40}, .a = {47, 12}, .dt = {90},
         .linhaJuro = 14, .colRotuloJuro = 40, .rotuloJuro = "JUROS DE R$:", .j = {53, 12},
         .nome = {16, 40}, .codigo = {16, 120}, .rua = Rua::Separada, .endereco = {17, 40}, .numero = {17, 90},
         .cidade = {18, 40}, .estado = {18, 70}, .cep = {18, 110},
         .praca = Praca::P7, .localPraca = {19, 40}, .colPraca2 = 65, .cnpj = {19, 105}, .ie = {20, 105},
         .extLargura = 80, .extenso = {22, 40}},
        {.modelos = {66, 67}, .data = {7, 55}, .vendedor = {9, 28},
         .linhaValores = 14, .n = {16}, .v = {26, 12}, .d = {44}, .t = {55},
         .linhaDesconto = 16, .p = {22}, .a = {40, 12}, .dt = {54},
         .linhaJuro = 17, .colRotuloJuro = 25, .j = {30, 12},
         .nome = {20, 24}, .codigo = {20, 70}, .endereco = {21, 24},
         .cidade = {22, 24}, .estado = {22, 63}, .cep = {23, 63},
         .praca = Praca::P3, .localPraca = {23, 24}, .cnpj = {24, 24}, .ie = {24, 63},
         .extLargura = 50, .extenso = {26, 26}, .percentualSemSinal = true},
        {.modelos = {75}, .linhas = 36, .colunas = 132, .sempreAbre = false, .perguntaAntes = true, .data = {8, 58},
         .linhaValores = 12, .nv = {16, 9}, .n = {27}, .v = {34, 9}, .d = {45}, .t = {55},
         .linhaDesconto = 14, .p = {24}, .a = {31, 12}, .dt = {52},
         .linhaJuro = 15, .colRotuloJuro = 29, .j = {33, 12},
         .nome = {17, 30}, .codigo = {17, 72}, .endereco = {19, 30},
         .cidade = {21, 30}, .estado = {21, 70}, .cep = {21, 55},
         .praca = Praca::P4, .localPraca = {22, 30}, .cnpj = {24, 30}, .ie = {24, 59},
         .extLargura = 56, .extenso = {25, 25}, .duplicataMeio = true},
        {.modelos = {83}, .sempreAbre = false, .data = {6, 59},
         .linhaValores = 11, .n = {11}, .v = {19, 12}, .d = {37}, .t = {49},
         .linhaDesconto = 13, .p = {17}, .a = {23, 12}, .dt = {48},
         .nome = {16, 18}, .codigo = {16, 65}, .rua = Rua::S3, .endereco = {17, 18}, .telefone = {17, 65},
         .cidade = {18, 18}, .estado = {18, 57}, .cep = {18, 65},
         .praca = Praca::P5, .localPraca = {19, 35}, .cnpj = {20, 18}, .ie = {20, 62},
         .extLinhas = 2, .extLargura = 58, .extenso = {22, 19},
         .ordemCompra = {14, 42}, .linhaCanhoto = 28, .canhotoN = {3}, .canhotoV = {10, 10}},
        {.modelos = {86}, .linhas = 30, .perguntaAntes = true, .data = {6, 56}, .colMes = 61, .colAno = 75,
         .linhaValores = 11, .nv = {4, 12}, .n = {20}, .v = {30, 12}, .d = {45}, .t = {55},
         .linhaDesconto = 13, .p = {17}, .a = {23, 9}, .dt = {38},
         .nome = {16, 22}, .codigo = {16, 72}, .endereco = {17, 22},
         .cidade = {18, 22}, .estado = {18, 68}, .cep = {18, 52},
         .praca = Praca::P3, .localPraca = {20, 22}, .cnpj = {21, 22}, .ie = {21, 61},
         .extLinhas = 2, .extLargura = 58, .extenso = {23, 22}, .valorNoTotal = true},
        {.modelos = {90}, .perguntaAntes = true, .data = {6, 60},
         .linhaValores = 10, .n = {10}, .v = {20, 12}, .d = {35}, .t = {49},
         .linhaDesconto = 12, .p = {15}, .a = {28, 12}, .dt = {48},
         .nome = {16, 18}, .codigo = {16, 65}, .rua = Rua::S3, .endereco = {17, 18},
         .cidade = {18, 18}, .estado = {18, 72}, .cep = {18, 55},
         .praca = Praca::P6, .localPraca = {19, 18}, .cnpj = {20, 18}, .ie = {20, 55},
         .extLinhas = 2, .extLargura = 58, .extenso = {23, 18}},
        {.modelos = {95, 131}, .sempreAbre = false, .data = {7, 59},
         .linhaValores = 12, .nv = {2, 12, G}, .n = {17}, .v = {27, 12, G}, .d = {41}, .t = {52},
         .linhaDesconto = 14, .p = {24}, .a = {32, 12}, .dt = {53},
         .linhaJuro = 15, .colRotuloJuro = 24, .j = {30, 12, G},
         .nome = {17, 23}, .codigo = {17, 65}, .endereco = {18, 23}, .bairro = {19, 23},
         .cidade = {20, 23}, .estado = {20, 67}, .cep = {19, 67},
         .localPraca = {21, 23}, .cnpj = {22, 23}, .ie = {22, 56}, .extLargura = 58, .extenso = {24, 19}},
        {.modelos = {102, 147}, .perguntaAntes = true, .data = {9, 60},
         .linhaValores = 13, .n = {10}, .v = {20, 12}, .d = {35}, .t = {49},
         .linhaDesconto = 15, .p = {15}, .a = {28, 12}, .dt = {48},
         .nome = {19, 18}, .codigo = {19, 65}, .rua = Rua::S3, .endereco = {20, 18},
         .cidade = {21, 18}, .estado = {21, 55}, .cep = {22, 55},
         .praca = Praca::P6, .localPraca = {22, 18}, .cnpj = {23, 18}, .ie = {23, 55},
         .extLargura = 58, .extenso = {25, 18}},
        {.modelos = {115}, .linhas = 36, .colunas = 132, .data = {8, 50},
         .linhaValores = 13, .nv = {2, 10, G}, .n = {16}, .v = {26, 10, G}, .d = {40}, .t = {51},
         .linhaDesconto = 15, .p = {22}, .a = {31, 10}, .dt = {52},
         .linhaJuro = 16, .colRotuloJuro = 22, .j = {30, 12},
         .nome = {18, 22}, .codigo = {18, 60}, .endereco = {19, 22}, .bairro = {20, 22},
         .cidade = {21, 22}, .estado = {21, 67}, .cep = {20, 67},
         .localPraca = {22, 22}, .cnpj = {23, 22}, .ie = {23, 55}, .extLargura = 55, .extenso = {25, 20}},
        {.modelos = {130}, .linhas = 36, .colunas = 136, .pitch = SI, .data = {9, 92},
         .linhaValores = 13, .n = {37}, .v = {55, 12}, .d = {77}, .t = {93},
         .linhaDesconto = 15, .p = {55}, .a = {62, 12}, .dt = {92},
         .nome = {18, 50}, .codigo = {18, 115}, .rua = Rua::S4, .endereco = {19, 50},
         .cidade = {20, 50}, .estado = {20, 127}, .cep = {20, 109},
         .localPraca = {21, 50}, .cnpj = {22, 50}, .ie = {22, 102},
         .extLinhas = 2, .extLargura = 85, .extenso = {24, 48}},
        {.modelos = {153}, .sempreAbre = false, .perguntaAntes = true, .data = {8, 55},
         .linhaValores = 13, .n = {15}, .v = {28, 11}, .d = {43}, .t = {55},
         .linhaDesconto = 15, .p = {26}, .a = {31, 9}, .dt = {52},
         .nome = {18, 25}, .codigo = {18, 72}, .endereco = {19, 25},
         .cidade = {20, 25}, .estado = {20, 65}, .cep = {20, 51},
         .praca = Praca::P4, .localPraca = {21, 25}, .cnpj = {22, 25}, .ie = {22, 59},
         .extLinhas = 2, .extLargura = 56, .extenso = {24, 23}},
        {.modelos = {156}, .data = {8, 54},
         .linhaValores = 12, .nv = {8, 11}, .n = {21}, .v = {30, 11}, .d = {43}, .t = {54},
         .linhaDesconto = 14, .p = {16}, .a = {22, 11}, .dt = {39},
         .linhaJuro = 15, .colRotuloJuro = 17, .j = {22, 12},
         .nome = {17, 18}, .codigo = {17, 66}, .endereco = {18, 18},
         .cidade = {19, 18}, .estado = {19, 56}, .cep = {19, 69},
         .localPraca = {20, 18}, .cnpj = {21, 18}, .ie = {21, 60},
         .extLinhas = 2, .extLargura = 60, .extenso = {23, 18}},
        {.modelos = {168}, .sempreAbre = false, .data = {7, 57},
         .linhaValores = 11, .nv = {5, 11}, .n = {18}, .v = {29, 11}, .d = {42}, .t = {52},
         .linhaDesconto = 13, .p = {16}, .a = {22, 11}, .dt = {39},
         .linhaJuro = 14, .colRotuloJuro = 17, .j = {22, 12},
         .nome = {17, 22}, .codigo = {17, 66}, .rua = Rua::S6, .endereco = {18, 22},
         .cidade = {19, 22}, .estado = {19, 52}, .cep = {19, 63},
         .localPraca = {20, 22}, .cnpj = {21, 22}, .ie = {21, 60},
         .extLinhas = 2, .extLargura = 58, .extenso = {23, 22}},
        {.modelos = {173}, .data = {8, 55},
         .linhaValores = 15, .n = {17}, .v = {29, 12, G}, .d = {44}, .t = {55},
         .linhaDesconto = 16, .p = {23}, .a = {41, 10}, .dt = {54},
         .linhaJuro = 17, .colRotuloJuro = 27, .j = {31, 12, G},
         .nome = {20, 26}, .codigo = {20, 70}, .rua = Rua::S2, .endereco = {21, 26},
         .cidade = {22, 26}, .estado = {22, 62}, .cep = {23, 62},
         .localPraca = {23, 26}, .cnpj = {24, 26}, .ie = {24, 62},
         .extLinhas = 2, .extLargura = 51, .extenso = {26, 25}},
        // The charge is "R$: " and the value in one text from column 28.
        {.modelos = {176}, .data = {7, 56},
         .linhaValores = 11, .nv = {8, 11, G}, .n = {21}, .v = {30, 11, G}, .d = {43}, .t = {53},
         .linhaDesconto = 13, .p = {28}, .a = {39, 10}, .dt = {54},
         .linhaJuro = 14, .colRotuloJuro = 28, .rotuloJuro = "R$: ", .j = {32, 12},
         .nome = {17, 27}, .codigo = {17, 73}, .rua = Rua::S5, .endereco = {18, 27},
         .cidade = {19, 27}, .estado = {19, 70}, .cidadeComCep = true,
         .praca = Praca::P8, .localPraca = {20, 27}, .cnpj = {21, 27}, .ie = {21, 64},
         .extLargura = 50, .extenso = {23, 28}},
    };
    return tabela;
}
// clang-format on

QString valor(double v, const Num& n)
{
    // Width 12 gives "%12.2f", or "%12.2n" with separators, so 1234.5 is padded with five blanks
    // to "1234.50" in the first case. The width is a minimum: a longer number is not cut and runs
    // on to the right.
    return Format(QLatin1Char('%') + QString::number(n.w) + (n.milhar ? QStringLiteral(".2n") : QStringLiteral(".2f")),
                  {v});
}

/// The chosen address: the billing one when its street is filled.
struct Endereco {
    // Remembered so that the printing can move city, state and CEP to the billing columns.
    bool cobranca = false;
    QString rua, numero, complemento, bairro, cidade, estado, cep;
};

// Takes all parts from one address, never some from each. The values are listed in the member
// order of Endereco, so the two must change together.
Endereco endereco(const ClienteNota& c, bool soPrincipal)
{
    if (!soPrincipal && !c.endCob.isEmpty())
        return {true, c.endCob, c.numCob, c.complCob, c.baiCob, c.cidCob, c.estCob, c.cepCob};
    return {false, c.endereco.trimmed(), c.numero, c.complemento, c.bairro, c.cidade, c.estado, c.cep};
}

// Composes the street line in the form's variant. For street "Rua A", number "10", complement
// "Sala 2" and district "Centro": S1 gives "Rua A, 10", S2 "Rua A, 10 - Centro", S4 "Rua A, 10 -
// Sala 2", S5 "Rua A, 10 Sala 2" and S6 "Rua A, 10 Sala 2 - Centro".
QString linhaRua(Rua r, const Endereco& e)
{
    const QString virgula = QStringLiteral(", ");
    const QString base = e.rua + virgula + e.numero;
    switch (r) {
    case Rua::S1: return base;
    case Rua::S2: return e.bairro.isEmpty() ? base : base + QStringLiteral(" - ") + e.bairro;
    // Two blanks go before the complement, and they stay even when it is empty.
    case Rua::S3: return e.rua.trimmed() + virgula + e.numero + QStringLiteral("  ") + e.complemento;
    case Rua::S4: return e.complemento.isEmpty() ? base : base + QStringLiteral(" - ") + e.complemento;
    case Rua::S5: return base + QLatin1Char(' ') + e.complemento;
    case Rua::S6: {
        QString s = e.rua;
        // toInt gives 0 for text that is not wholly a number, so "0", "S/N" and "10A" all leave
        // the number out of this variant.
        if (e.numero.trimmed().toInt() > 0)
            s += virgula + e.numero;
        if (!e.complemento.isEmpty())
            s += QLatin1Char(' ') + e.complemento;
        if (!e.bairro.isEmpty())
            s += QStringLiteral(" - ") + e.bairro;
        return s;
    }
    // The number is left to the form's own `numero` position.
    case Rua::Separada: return e.rua;
    }
    // Reached only with a value outside the enumeration.
    return QString();
}

// Composes the payment-place line. The variants differ in which city comes first, in the joining
// word, and in whether the payer's city or the context's DupPracaPagto is used. Payer city
// "Campinas" and installation "SANTOS" give "Campinas OU SANTOS" under P1 and "SANTOS E/OU
// Campinas" under P5.
QString linhaPraca(Praca p, const Endereco& e, const ContextoDuplicata& x)
{
    const QString& inst = x.DupCidadeInstalacao;
    const QString ou = QStringLiteral(" OU ");
    switch (p) {
    case Praca::Nenhuma: return QString();
    case Praca::P1: return e.cidade.trimmed() + ou + inst;
    case Praca::P2: return e.cidade + QStringLiteral("E OU ") + inst;
    case Praca::P3: return x.DupPracaPagto + ou + inst;
    case Praca::P4: return e.cidade.trimmed();
    case Praca::P5: return inst + QStringLiteral(" E/OU ") + e.cidade;
    // Same text for both; the form that uses P7 prints the second city separately through
    // colPraca2.
    case Praca::P6:
    case Praca::P7: return e.cidade;
    case Praca::P8: {
        const QString c = e.cidade.trimmed();
        // Avoids naming one city twice: "Santos" with installation "SANTOS" gives just "Santos".
        // Only the payer's city is put in capitals, so the match relies on the installation's
        // being stored that way.
        return c.toUpper() == inst ? c : c + ou + inst;
    }
    }
    return QString();
}

} // namespace

// Returns a pointer into the static table, which the caller must not free, or null when no form
// lists the model. Test for null before printing, as ImprimeDuplicataInstalacao takes a reference.
const FormularioDuplicata* formularioDuplicata(int modeloNf)
{
    for (const FormularioDuplicata& f : formulariosDuplicata())
        for (int m : f.modelos)
            if (m == modeloNf)
                return &f;
    return nullptr;
}

// Tells whether the form has a place for the customer's purchase order, by the same row test that
// `pos` applies when printing.
bool formularioLeOrdemCompra(const FormularioDuplicata& f) { return f.ordemCompra.l > 0; }

// Prints a single note from start to end: sets up the page, opens the output if needed, places
// every field, sends the page and closes. Nothing is read from the database here; the note must
// arrive complete, with its payer, its context and the amount in words.
void ImprimeDuplicataInstalacao(MotorImpressao& m, const FormularioDuplicata& f, const NotaDuplicata& nota)
{
    const DuplicataNota& d = nota.dup;
    const ClienteNota& c = nota.cliente;
    const ContextoDuplicata& x = nota.ctx;
    // Set again for every note, as forms differ in size, and before the output is opened.
    m.NumeroPagina = 1;
    m.QtdLinhasPagina = f.linhas;
    m.QtdColunasPagina = f.colunas;
    m.ModoImpressao = QLatin1Char('T');
    // Read once, so that opening and closing below decide on the same answer.
    const bool ts = m.ImpressaoViaTs();
    // With remote printing the run holds one output open, but only when text
    // mode was chosen for it: otherwise it is opened here.
    if (f.sempreAbre || !ts || !m.saidaAberta())
        m.AbreSaidaImpressao();
    m.LimpaPagina();
    if (f.perguntaAntes)
        dialogos().informa(QStringLiteral("Coloque a duplicata na impressora"));

    // Skips fields the form lacks, so the calls below need no test of their own.
    auto pos = [&](const Pos& p, const QString& s) {
        if (p.l > 0)
            m.ImprimeTextoPosicao(p.l, p.c, s);
    };
    // Tests the column instead, because these fields share a row and each may be missing
    // separately.
    auto num = [&](int linha, const Num& n, const QString& s) {
        if (n.c > 0)
            m.ImprimeTextoPosicao(linha, n.c, s);
    };
    auto data = [](const QDate& dt) { return dt.isValid() ? DateToStr(dt) : QString(); };

    // Goes first, so that the printer is in the right pitch before any field.
    if (*f.pitch)
        m.ImprimeTextoPosicao(1, 1, QString::fromLatin1(f.pitch));
    // On form 86, 5 March 2024 puts "05" at column 56, the month's name at column 61 and the
    // year's last digit, "4", at column 75.
    if (f.colMes > 0 && d.dataEmi.isValid()) {
        pos(f.data, QString::number(DiaData(d.dataEmi)).rightJustified(2, QLatin1Char('0')));
        m.ImprimeTextoPosicao(f.data.l, f.colMes, NomeMes(MesData(d.dataEmi), 9));
        m.ImprimeTextoPosicao(f.data.l, f.colAno, QString::number(AnoData(d.dataEmi) % 10));
    } else if (f.colMes == 0) {
        // Only for forms with a one-piece date; a three-part form with an invalid date leaves all
        // three places blank.
        pos(f.data, data(d.dataEmi));
    }
    // A null invoice number prints as blank, not as 0.
    const QString numeroNota = d.notaNula ? QString() : QString::number(d.nota);
    pos(f.vendedor, d.vendedorNulo ? QString() : QString::number(d.codVend1));

    const int lv = f.linhaValores;
    // Where the form has no invoice-total column the text is still composed, then dropped by
    // `num`.
    num(lv, f.nv, valor((f.valorNoTotal ? d.valor : d.valorNota).paraDouble(), f.nv));
    num(lv, f.n, numeroNota);
    num(lv, f.v, valor(d.valor.paraDouble(), f.v));
    // mid counts from 0, so "A1234567-1" becomes "1234567".
    num(lv, f.d, f.duplicataMeio ? d.duplicata.mid(1, 7) : d.duplicata);
    // The short form drops the century: "31/12/2024" becomes "31/12/" plus "24", that is
    // "31/12/24".
    num(lv, f.t, f.vencimentoCurto ? x.DupVencTexto.left(6) + x.DupVencTexto.mid(8, 2) : x.DupVencTexto);

    // Without a discount the whole row stays blank, the date included.
    if (d.perDesc != 0) {
        const int ld = f.linhaDesconto;
        // Padded to five characters so the decimals line up: 2.5 gives " 2.50%".
        num(ld, f.p, Format(QStringLiteral("%5.2f"), {d.perDesc}) + (f.percentualSemSinal ? QString() : QStringLiteral("%")));
        num(ld, f.a, valor(d.valor.paraDouble() * d.perDesc / 100, f.a));
        num(ld, f.dt, data(x.DupDataDesc));
    }
    // Label and value appear together or not at all: a zero charge must not leave a lone "R$:" on
    // the form.
    if (f.linhaJuro > 0 && x.DupJuroDia != Moeda()) {
        m.ImprimeTextoPosicao(f.linhaJuro, f.colRotuloJuro, QString::fromLatin1(f.rotuloJuro));
        num(f.linhaJuro, f.j, valor(x.DupJuroDia.paraDouble(), f.j));
    }
    if (!nota.ocCliente.isEmpty())
        pos(f.ordemCompra, QStringLiteral("O.C.: ") + nota.ocCliente);

    // Chosen once, so that street, city, CEP and payment place all come from the same address.
    const Endereco e = endereco(c, f.soEnderecoPrincipal);
    pos(f.nome, c.nome);
    // Code 42 prints as "000042"; a code longer than six digits is kept whole.
    pos(f.codigo, QString::number(d.codClifor).rightJustified(6, QLatin1Char('0')));
    pos(f.endereco, linhaRua(f.rua, e));
    // Meant for forms with Rua::Separada; in the other variants the number, if shown, is already
    // in the street line.
    pos(f.numero, e.numero);
    pos(f.bairro, e.bairro);
    pos(f.telefone, c.dddFone1 + c.telefone1);
    // Needs both a billing address in use and a second set of places on the form. On form 53 the
    // city then moves from column 35 to 90, the state from 100 to 115 and the CEP from 110 to 120.
    const bool colunasCob = e.cobranca && f.cidadeCob.l > 0;
    pos(colunasCob ? f.cidadeCob : f.cidade, f.cidadeComCep ? e.cidade + QStringLiteral(" - ") + e.cep : e.cidade);
    pos(colunasCob ? f.estadoCob : f.estado, e.estado);
    pos(colunasCob ? f.cepCob : f.cep, QString::fromLatin1(f.rotuloCep) + e.cep);
    pos(f.localPraca, linhaPraca(f.praca, e, x));
    if (f.colPraca2 > 0)
        m.ImprimeTextoPosicao(f.localPraca.l, f.colPraca2, QStringLiteral("OU ") + x.DupCidadeInstalacao);
    pos(f.cnpj, c.cgc);
    pos(f.ie, c.inscEst);
    // Cuts the words into equal slices, one per row: at width 58, characters 1 to 58, 59 to 116
    // and 117 to 174. mid past the end gives empty text, so short amounts simply leave the later
    // rows blank.
    for (int i = 0; i < f.extLinhas; ++i)
        pos({f.extenso.l + i, f.extenso.c}, nota.extenso.mid(i * f.extLargura, f.extLargura));
    if (f.linhaCanhoto > 0) {
        num(f.linhaCanhoto, f.canhotoN, numeroNota);
        num(f.linhaCanhoto, f.canhotoV, valor(d.valor.paraDouble(), f.canhotoV));
    }

    m.ImprimePagina();
    // Mirrors the opening condition above. With sempreAbre false and remote printing on, the
    // output is left open even if it was opened here, so later notes can go on in it, and closing
    // it falls to the caller.
    if (f.sempreAbre || !ts)
        m.FechaSaidaImpressao();
    // Comes after the page is sent and the output handled, so the operator has this note on paper
    // before changing the form.
    if (f.pausa)
        dialogos().informa(QStringLiteral("Tecle enter para imprimir a proxima"));
}

} // namespace krav
