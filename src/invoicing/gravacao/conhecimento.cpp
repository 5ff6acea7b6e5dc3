/*
 * Checks, numbers and stores transport documents. Their details live in ConhecTr, while the last
 * number and the test for a used one come from the type 4 headers in Notas. ConfereConhecimento
 * touches no database: the caller passes in the parties, the last number and whether the number is
 * taken, and gets back messages, a verdict and the values for the invoice header. Reading and
 * saving share the same field lists.
 */
#include "invoicing/gravacao/conhecimento.h"

#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/modulos/apoio_modulos.h"
#include "data/dataset.h"

namespace krav {

namespace {

const QString kTabela = QStringLiteral("ConhecTr");

// Pairs a column with a member of Conhecimento, so one loop can read or write the whole group.
struct CampoMoeda {
    const char* nome;
    Moeda Conhecimento::*membro;
};

// LeConhecimento and GravaConhecimento both walk this list, so a money field added here is loaded
// and saved alike.
const CampoMoeda kMoedas[] = {
    {"Vlr_Merc", &Conhecimento::vlrMerc},         {"Vlr_Frete", &Conhecimento::vlrFrete},
    {"Vlr_Outros", &Conhecimento::vlrOutros},     {"Vlr_SecCat", &Conhecimento::vlrSecCat},
    {"Vlr_Despacho", &Conhecimento::vlrDespacho}, {"Vlr_Pedagio", &Conhecimento::vlrPedagio},
    {"Vlr_Total", &Conhecimento::vlrTotal},       {"Vlr_Serv", &Conhecimento::vlrServ},
};

struct CampoTexto {
    const char* nome;
    QString Conhecimento::*membro;
};

const CampoTexto kTextos[] = {
    {"Frete", &Conhecimento::frete},           {"PlacaVeic", &Conhecimento::placaVeic},
    {"TipoVeic", &Conhecimento::tipoVeic},     {"Natureza", &Conhecimento::natureza},
    {"Especie", &Conhecimento::especie},       {"LocalEntrega", &Conhecimento::localEntrega},
    {"EndEntrega", &Conhecimento::endEntrega},
};

struct CampoInteiro {
    const char* nome;
    int Conhecimento::*membro;
};

const CampoInteiro kInteiros[] = {
    {"NotaFiscal", &Conhecimento::notaFiscal},
    {"Remetente", &Conhecimento::remetente},
    {"Destinatario", &Conhecimento::destinatario},
};

QString campo(const char* n) { return QString::fromLatin1(n); }

// Transport documents of the branch: invoicing headers of type 4 outside the
// coupon series (an empty series counts).
constexpr const char* kCondicao =
    " FROM Notas WHERE Filial = ? AND Tipo_Nota = 4 AND SISTEMA = 'F' AND COALESCE(SERIE, '') <> 'CUP'";

} // namespace

// Number and issue date are both in the key, so every lookup needs the exact date as well as the
// number.
void registraTabelaConhecimento()
{
    defineCompactaSeAusente(
        kTabela,
        QStringLiteral("Filial:SI;Num_Conhec:I;Emissao:D;Despacho:I;TipoDesp:S3;Frete:S3;Quantidade:F;Peso:F;"
                       "NotaFiscal:I;Vlr_Merc:F;PlacaVeic:S10;TipoVeic:S15;Vlr_Frete:F;Vlr_Outros:F;Vlr_SecCat:F;"
                       "Vlr_Despacho:F;Vlr_Pedagio:F;Vlr_Total:F;Nat_Oper:SI;Remetente:I;Destinatario:I;"
                       "Natureza:S20;Especie:S20;Vlr_Serv:F;LocalEntrega:S25;EndEntrega:S60"),
        QStringLiteral("Filial;Num_Conhec;Emissao"));
}

// Tests run in order and the first that stops returns at once, with the messages gathered so far.
// Header values are filled only when none stopped.
ConferenciaConhecimento ConfereConhecimento(const Conhecimento& c, const std::optional<ParteConhecimento>& rem,
                                            const std::optional<ParteConhecimento>& dest, bool inclusao, int ultimo,
                                            bool numeroUsado)
{
    ConferenciaConhecimento r;
    // Adds the message, names the field to focus if there is one, and returns a copy of the result
    // marked as stopped.
    auto para = [&](const char* texto, const char* foco = "") {
        r.mensagens << QString::fromUtf8(texto);
        r.foco = QString::fromLatin1(foco);
        r.parou = true;
        return r;
    };
    // An absent party counts as code 0, so two absent parties already stop at the first
    // comparison.
    const int codRem = rem ? rem->codigo : 0;
    const int codDest = dest ? dest->codigo : 0;
    if (codRem == codDest)
        return para("Remetente e Destinatário não podem ser o mesmo");
    if (!rem || !dest || codRem == 0 || codDest == 0)
        return para("Informe o remetente e o destinatário");
    if (!dest->ativo)
        return para("Destinatário está inativo", "Destinatario");
    // A blank tax number matters only when a state is given and it is not "EX".
    auto semDocumento = [](const ParteConhecimento& p) {
        const QString uf = p.estado.trimmed();
        return p.cgc.trimmed().isEmpty() && !uf.isEmpty() && uf != QLatin1String("EX");
    };
    // A missing tax number withdraws the release without stopping, so both parties can be reported
    // in one pass.
    if (semDocumento(*rem)) {
        r.mensagens << QStringLiteral("Remetente sem CNPJ/CPF");
        r.liberada = false;
    }
    if (semDocumento(*dest)) {
        r.mensagens << QString::fromUtf8("Destinatário sem CNPJ/CPF");
        r.liberada = false;
    }
    if (inclusao) {
        // A number out of sequence only warns. With 120 as the last, 121 passes silently, 125
        // warns and goes on, and 120 warns and then stops.
        if (c.numConhec != ultimo + 1)
            r.mensagens << QString::fromUtf8("O número deste Conhecimento deve ser ") + QString::number(ultimo + 1);
        // A number already used stops the save, below the last one as well.
        if (c.numConhec == ultimo || numeroUsado)
            return para("Já existe um Conhecimento com esse número");
    }
    // The header is made out to the recipient. Freight becomes 1 for CIF, 2 for FOB and 0 for
    // anything else.
    r.codClifor = codDest;
    r.frtCifFob = c.frete == QLatin1String("CIF") ? 1 : c.frete == QLatin1String("FOB") ? 2 : 0;
    r.vlrNota = c.vlrTotal;
    return r;
}

// With no document yet MAX is null, which reads as 0, so numbering starts at 1.
int UltimoNumeroConhecimento(Banco& b, int filial)
{
    b.garanteTabela(QStringLiteral("Notas"));
    return b.escalar(QStringLiteral("SELECT MAX(Num_Nota)") + QLatin1String(kCondicao), {filial}).toInt();
}

// Uses the same condition as the last number, so coupons with this number do not count.
bool ConhecimentoExiste(Banco& b, int filial, int numero)
{
    b.garanteTabela(QStringLiteral("Notas"));
    return b.escalar(QStringLiteral("SELECT 1") + QLatin1String(kCondicao) + QStringLiteral(" AND Num_Nota = ? LIMIT 1"),
                     {filial, numero})
        .isValid();
}

// Despacho, TipoDesp and Nat_Oper are columns of the table that are neither read here nor written
// by GravaConhecimento, so an edit leaves their stored values alone.
std::optional<Conhecimento> LeConhecimento(Banco& b, int filial, int numero, const QDate& emissao)
{
    Table t(kTabela, &b);
    t.Open();
    if (!t.FindKey({filial, numero, emissao}))
        return std::nullopt;
    Conhecimento c;
    c.filial = filial;
    c.numConhec = numero;
    c.emissao = emissao;
    c.quantidade = t[QStringLiteral("Quantidade")].AsFloat();
    c.peso = t[QStringLiteral("Peso")].AsFloat();
    for (const auto& m : kMoedas)
        c.*m.membro = leMoeda(t[campo(m.nome)]);
    for (const auto& m : kTextos)
        c.*m.membro = t[campo(m.nome)].AsString();
    for (const auto& m : kInteiros)
        c.*m.membro = int(t[campo(m.nome)].AsInteger());
    return c;
}

// Updates the row of the same branch, number and issue date, or appends one. Key fields are set
// only on the new row, so a changed issue date makes another row.
void GravaConhecimento(Banco& b, const Conhecimento& c)
{
    Table t(kTabela, &b);
    t.Open();
    if (t.FindKey({c.filial, c.numConhec, c.emissao})) {
        t.Edit();
    } else {
        t.Append();
        t[QStringLiteral("Filial")].SetAsInteger(c.filial);
        t[QStringLiteral("Num_Conhec")].SetAsInteger(c.numConhec);
        t[QStringLiteral("Emissao")].SetAsDate(c.emissao);
    }
    t[QStringLiteral("Quantidade")].SetAsFloat(c.quantidade);
    t[QStringLiteral("Peso")].SetAsFloat(c.peso);
    for (const auto& m : kMoedas)
        gravaMoeda(t[campo(m.nome)], c.*m.membro);
    for (const auto& m : kTextos)
        t[campo(m.nome)].SetAsString(c.*m.membro);
    for (const auto& m : kInteiros)
        t[campo(m.nome)].SetAsInteger(c.*m.membro);
    t.Post();
}

// A document that is not found is passed over without an error.
void ApagaConhecimento(Banco& b, int filial, int numero, const QDate& emissao)
{
    Table t(kTabela, &b);
    t.Open();
    if (t.FindKey({filial, numero, emissao}))
        t.Delete();
}

// The sender owes the freight only under CIF; FOB, a blank or any other text makes it the
// recipient.
int DevedorConhecimento(const Conhecimento& c)
{
    return c.frete == QLatin1String("CIF") ? c.remetente : c.destinatario;
}

} // namespace krav
