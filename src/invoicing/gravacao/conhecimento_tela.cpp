/*
 * Edits the companion row of a transport document and carries it from the dialog to the save.
 * MostraConhecimento fills the boxes from a new or stored row, reads them back on leaving a
 * component box and on confirming, and runs the checks. An accepted row goes into the header's
 * fields of the open dataset and into the shared slot of conhecimentoPendente, not yet into its
 * own table. The two hooks set by registraConhecimentoNota pick it up from there: one writes it
 * during the save, the other names the debtor of a CIF document. Both first confirm that the slot
 * belongs to the current header.
 */
#include "invoicing/gravacao/conhecimento_tela.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/dataset.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/duplicatas_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"

#include <QLocale>
#include <QSqlQuery>

namespace krav {

namespace {

// Formatting and parsing share this locale, so a text shown in a box reads back as the same
// number: 1234.5 shows as 1.234,50 and 1.234,50 reads as 1234.5.
const QLocale kBrasil(QLocale::Portuguese, QLocale::Brazil);

CampoValores caixa(const char* nome, const char* rotulo, int maximo = 0, bool leitura = false)
{
    CampoValores c{QString::fromLatin1(nome), QString::fromUtf8(rotulo), maximo};
    c.somenteLeitura = leitura;
    return c;
}

// A button is a box with the button mark, and an inactive one is simply read-only.
CampoValores botao(const char* nome, const char* rotulo, bool ativo)
{
    CampoValores c = caixa(nome, rotulo);
    c.botao = true;
    c.somenteLeitura = !ativo;
    return c;
}

/// Amounts shown as "#,###,##0.00", quantities as "###,##0.000".
QString moeda(Moeda v) { return kBrasil.toString(v.paraDouble(), 'f', 2); }
QString numero(double v) { return kBrasil.toString(v, 'f', 3); }
// Empty or unreadable text counts as 0, so a bad entry raises no error here and reaches the checks
// as a zero.
double leNumero(const QString& t)
{
    bool ok = false;
    const double v = kBrasil.toDouble(t.trimmed(), &ok);
    return ok ? v : 0;
}

// Leaving one of these boxes recomputes the total. The list must name the same five amounts that
// somaComponentes adds, or an edit would leave Vlr_Total stale.
const char* const kComponentes[] = {"Vlr_Frete", "Vlr_Outros", "Vlr_SecCat", "Vlr_Despacho", "Vlr_Pedagio"};

QString descricaoParte(Banco& b, int filial, int codigo)
{
    if (codigo == 0)
        return QString();
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT NOME, ENDERECO, CIDADE, ESTADO FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
        {filial, codigo});
    // A code without a client row is still shown, as the bare number, so the user sees which party
    // the document refers to.
    if (!q.next())
        return QString::number(codigo);
    return QStringLiteral("%1 - %2 | %3  %4 - %5")
        .arg(QString::number(codigo), q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
             q.value(2).toString().trimmed(), q.value(3).toString().trimmed());
}

} // namespace

// One slot for the whole process: a later accepted dialog overwrites it, so readers go through
// pendenteDe to match it with their header.
std::optional<Conhecimento>& conhecimentoPendente()
{
    static std::optional<Conhecimento> c;
    return c;
}

std::function<int()>& pesquisaClienteConhecimento()
{
    static std::function<int()> f;
    return f;
}

std::optional<ParteConhecimento> LeParteConhecimento(Banco& b, int filial, int codigo)
{
    if (codigo == 0)
        return std::nullopt;
    b.garanteTabela(QStringLiteral("Clifor"));
    QSqlQuery q = b.executaPreparada(
        QStringLiteral("SELECT Ativo, CGC, ESTADO FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {filial, codigo});
    if (!q.next())
        return std::nullopt;
    // A null Ativo counts as active; a party is inactive just when the field holds an explicit
    // false.
    return ParteConhecimento{codigo, q.value(0).isNull() || q.value(0).toBool(), q.value(1).toString(),
                             q.value(2).toString()};
}

bool MostraConhecimento(Table& notas, bool inclusao, int numeroIncluido)
{
    Banco& b = notas.banco();
    registraTabelaConhecimento();
    b.garanteTabela(QStringLiteral("Clifor"));
    const int filial = contexto().FilialAtual;
    const QDate emissao = notas[QStringLiteral("DT_ENTRADA")].AsDate();
    Conhecimento c;
    if (inclusao) {
        c.filial = filial;
        c.numConhec = numeroIncluido;
        // Dated with its header: the two are found by the same key.
        c.emissao = emissao;
    } else {
        // The stored row is found by the header's own number and date, so numeroIncluido plays no
        // part in an alteration.
        const int num = int(notas[QStringLiteral("Num_Nota")].AsInteger());
        std::optional<Conhecimento> lido = LeConhecimento(b, filial, num, emissao);
        if (!lido) {
            dialogos().informa(QString::fromUtf8("Não conseguiu encontrar o Conhecimento."));
            return false;
        }
        c = *lido;
    }

    // Number, date, parties and total are read-only boxes. The parties change through the search
    // buttons, which, like the freight payer, are open for an inclusion only.
    DialogoValores d(QStringLiteral("TfoMovConhecTransp"),
                     QString::fromUtf8("Cadastro / Emissão de Conhecimentos de Transporte Rodoviário"),
                     {caixa("DBEdit1", "Número", 0, true), caixa("DBEdit2", "Data Emissão", 0, true),
                      caixa("Remetente", " Remetente ", 0, true), botao("Button2", "Pesquisar", inclusao),
                      caixa("Destinatario", " Destinatário ", 0, true), botao("Button3", "Pesquisar", inclusao),
                      [&] {
                          CampoValores f = caixa("Frete", "Frete por Conta");
                          f.lista = true;
                          f.itens = {QStringLiteral("Remetente - Pago (CIF)"),
                                     QString::fromUtf8("Destinatário - A Pagar (FOB)")};
                          f.somenteLeitura = !inclusao;
                          return f;
                      }(),
                      caixa("Quantidade", "Quantidade"), caixa("Peso", "Peso KG"), caixa("NotaFiscal", "Nota Fiscal"),
                      caixa("Vlr_Merc", "Vlr.Merc."), caixa("PlacaVeic", "Placa Veíc.", 10),
                      caixa("TipoVeic", "Tipo Veíc.", 15), caixa("Natureza", "Natureza", 20),
                      caixa("Especie", "Espécie", 20), caixa("Vlr_Frete", "Frete"), caixa("Vlr_Outros", "Outros"),
                      caixa("Vlr_SecCat", "Sec/Cat"), caixa("Vlr_Despacho", "Despacho"), caixa("Vlr_Pedagio", "Pedágio"),
                      caixa("Vlr_Total", "Total", 0, true), caixa("Vlr_Serv", "Vlr.Serv."),
                      caixa("LocalEntrega", "Cidade/UF", 25), caixa("EndEntrega", "Endereço", 60)},
                     QStringLiteral("Gravar"));
    auto define = [&](const char* n, const QString& v) { d.define(QString::fromLatin1(n), v); };
    auto valor = [&](const char* n) { return d.valor(QString::fromLatin1(n)); };
    auto moedaDe = [&](const char* n) { return Moeda::deDouble(leNumero(valor(n))); };
    define("DBEdit1", QString::number(c.numConhec));
    define("DBEdit2", c.emissao.toString(QStringLiteral("dd/MM/yyyy")));
    define("Remetente", descricaoParte(b, filial, c.remetente));
    define("Destinatario", descricaoParte(b, filial, c.destinatario));
    // Index 0 is CIF and 1 is FOB, in the order of the list's items; -1 leaves nothing chosen. The
    // order must stay in step with the reading in recolhe.
    d.defineEscolha(QStringLiteral("Frete"), c.frete == QLatin1String("CIF") ? 0 : c.frete == QLatin1String("FOB") ? 1 : -1);
    define("Quantidade", numero(c.quantidade));
    define("Peso", numero(c.peso));
    // Invoice number 0 means none and shows blank; a blank box converts back to 0.
    define("NotaFiscal", c.notaFiscal ? QString::number(c.notaFiscal) : QString());
    define("PlacaVeic", c.placaVeic);
    define("TipoVeic", c.tipoVeic);
    define("Natureza", c.natureza);
    define("Especie", c.especie);
    define("LocalEntrega", c.localEntrega);
    define("EndEntrega", c.endEntrega);
    // Pairs each amount box with its field in c. The same table serves showing and reading back,
    // so a new amount needs one entry here besides its box.
    const std::pair<const char*, Moeda*> moedas[] = {
        {"Vlr_Merc", &c.vlrMerc},       {"Vlr_Frete", &c.vlrFrete},       {"Vlr_Outros", &c.vlrOutros},
        {"Vlr_SecCat", &c.vlrSecCat},   {"Vlr_Despacho", &c.vlrDespacho}, {"Vlr_Pedagio", &c.vlrPedagio},
        {"Vlr_Total", &c.vlrTotal},     {"Vlr_Serv", &c.vlrServ}};
    for (const auto& [n, m] : moedas)
        define(n, moeda(*m));

    // The boxes back into the row.
    auto recolhe = [&] {
        c.quantidade = leNumero(valor("Quantidade"));
        c.peso = leNumero(valor("Peso"));
        c.notaFiscal = valor("NotaFiscal").trimmed().toInt();
        c.placaVeic = valor("PlacaVeic");
        c.tipoVeic = valor("TipoVeic");
        c.natureza = valor("Natureza");
        c.especie = valor("Especie");
        c.localEntrega = valor("LocalEntrega");
        c.endEntrega = valor("EndEntrega");
        for (const auto& [n, m] : moedas)
            *m = moedaDe(n);
        const int frete = d.escolha(QStringLiteral("Frete"));
        c.frete = frete == 0 ? QStringLiteral("CIF") : frete == 1 ? QStringLiteral("FOB") : QString();
    };
    d.aoSair = [&](DialogoValores& dv, const QString& caixaSaindo) {
        for (const char* n : kComponentes)
            if (caixaSaindo == QLatin1String(n)) {
                // All boxes are read first so that the sum includes the value just typed. This
                // also loads the old total from its box, which the next step replaces: 100,00 +
                // 10,00 + 0,00 + 5,00 + 2,50 gives 117,50.
                recolhe();
                c.vlrTotal = c.somaComponentes();
                dv.define(QStringLiteral("Vlr_Total"), moeda(c.vlrTotal));
                // Rewrites the box just left in the standard format, so 1500 becomes 1.500,00.
                dv.define(caixaSaindo, moeda(moedaDe(n)));
            }
        return true;
    };
    d.aoMudar = [&](DialogoValores& dv, const QString& nome) {
        const bool rem = nome == QLatin1String("Button2");
        // Changes of other boxes arrive here too and are ignored, as is a search button during an
        // alteration or before the search is plugged in.
        if ((!rem && nome != QLatin1String("Button3")) || !inclusao || !pesquisaClienteConhecimento())
            return;
        const int codigo = pesquisaClienteConhecimento()();
        // A search without a choice keeps the party already set.
        if (codigo <= 0)
            return;
        (rem ? c.remetente : c.destinatario) = codigo;
        dv.define(rem ? QStringLiteral("Remetente") : QStringLiteral("Destinatario"), descricaoParte(b, filial, codigo));
    };
    bool salvo = false;
    d.aoConfirmar = [&](DialogoValores&) -> std::optional<QString> {
        // Reads the boxes again, since the last edit may be in a box that does no reading on exit.
        recolhe();
        // An alteration passes 0 and false, because its own number is already held by its header
        // and would look like a duplicate.
        const int ultimo = inclusao ? UltimoNumeroConhecimento(b, filial) : 0;
        const bool usado = inclusao && ConhecimentoExiste(b, filial, c.numConhec);
        const ConferenciaConhecimento r = ConfereConhecimento(c, LeParteConhecimento(b, filial, c.remetente),
                                                              LeParteConhecimento(b, filial, c.destinatario), inclusao,
                                                              ultimo, usado);
        // Messages come before the stop test, so those that do not stop the save are shown as
        // well.
        for (const QString& m : r.mensagens)
            dialogos().informa(m);
        if (r.parou)
            return r.foco.isEmpty() ? QStringLiteral("Remetente") : r.foco;
        // The header takes the values even when a party lacks its number.
        notas[QStringLiteral("Cod_Clifor")].SetAsInteger(r.codClifor);
        notas[QStringLiteral("FRT_CIFFOB")].SetAsInteger(r.frtCifFob);
        gravaMoeda(notas[QStringLiteral("VLR_NOTA")], r.vlrNota);
        // The refusal comes before the slot is filled: the header fields are changed, but no new
        // row waits and the dialog does not report a save.
        if (!r.liberada)
            return QStringLiteral("Remetente");
        conhecimentoPendente() = c;
        salvo = true;
        return std::nullopt;
    };
    // The result rests on salvo, which is set solely at the end of an accepted confirmation, so
    // leaving the dialog any other way returns false.
    d.mostra();
    return salvo;
}

TfoMovConhecTransp::TfoMovConhecTransp() { setObjectName(QStringLiteral("TfoMovConhecTransp")); }

// Replaces the usual dialog loop: the window shown is the one built by MostraConhecimento, and
// this object merely carries the property in and the result out.
int TfoMovConhecTransp::exec()
{
    const QVariant numero = property("NumeroConhecimentoIncluido");
    const bool ok = MostraConhecimento(DMMovPed().TNotas, numero.isValid(), numero.toInt());
    setResult(ok ? Accepted : Rejected);
    return result();
}

namespace {

/// The waiting row when it belongs to the header (same branch, number and
/// date).
const Conhecimento* pendenteDe(Table& notas)
{
    // The slot may still hold the row of another document, so type 4, number and date must match.
    // With 120 waiting and 121 current, nothing is returned. The pointer refers into the slot and
    // should not be kept across another dialog.
    const std::optional<Conhecimento>& p = conhecimentoPendente();
    if (!p || notas[QStringLiteral("Tipo_Nota")].AsInteger() != 4 ||
        p->numConhec != notas[QStringLiteral("Num_Nota")].AsInteger() ||
        p->emissao != notas[QStringLiteral("DT_ENTRADA")].AsDate())
        return nullptr;
    return &*p;
}

} // namespace

void registraConhecimentoNota()
{
    // Written in the save's transaction, again at a later save of the same
    // document (the row is replaced), never for another header.
    etapasGravacaoNota().Transporte.grava = [](MovFaturaLogica& l, Transacao&) {
        Table& notas = l.moduloMovimento().TNotas;
        if (const Conhecimento* p = pendenteDe(notas))
            GravaConhecimento(notas.banco(), *p);
    };
    // The waiting row comes before the stored one, because during an inclusion the table has no
    // row yet and during an alteration it still has the old values.
    pagadorTransporte() = []() -> std::optional<int> {
        Table& notas = DMMovPed().TNotas;
        std::optional<Conhecimento> c;
        if (const Conhecimento* p = pendenteDe(notas))
            c = *p;
        else
            c = LeConhecimento(notas.banco(), int(notas[QStringLiteral("Filial")].AsInteger()),
                               int(notas[QStringLiteral("Num_Nota")].AsInteger()),
                               notas[QStringLiteral("DT_ENTRADA")].AsDate());
        if (c && c->frete == QLatin1String("CIF"))
            return c->remetente;
        // With no payer named, abreDesdobramento keeps the header's client as the debtor.
        return std::nullopt;
    };
}

} // namespace krav
