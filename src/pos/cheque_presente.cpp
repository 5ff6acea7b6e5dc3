/*
 * Carries a gift cheque from its sale to its redemption through rows of `CheqPres`, where a
 * `NotaTroca` of 0 or none means the cheque is still open. On the selling side a dialog takes the
 * number and checks it, and a separate call writes the row. On the redeeming side the open cheques
 * are gathered store by store, the typed codes are matched against that list, and the dialog hands
 * back a callback that does the marking later. Because time passes between list and mark, the
 * marking reads each cheque again and repeats the condition in its UPDATE.
 */
#include "pos/cheque_presente.h"

#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/modulos/apoio_modulos.h"
#include "data/sessao.h"
#include "services/diretorios_lojas.h"

#include <QSqlQuery>
#include <algorithm>
#include <map>
#include <mutex>

namespace krav {

// Must run before `garanteTabela` is asked for `CheqPres`, so each function here that reads or
// writes the table calls it first. The once-flag makes the repeated calls cheap and keeps two
// threads from defining the table together.
void defineTabelaChequePresente()
{
    static std::once_flag feito;
    std::call_once(feito, [] {
        // The redemption lists the open cheques of every store: an index on
        // the redeeming sale keeps that read to the open ones.
        defineSeAusente(tabelaCompacta(QStringLiteral("CheqPres"),
                                       QStringLiteral("Codigo:I;Valor:F;DataCompra:D;NotaCompra:I;LojaCompra:SI;DataTroca:D;"
                                                      "NotaTroca:I;LojaTroca:SI;Vendedor:I;Observacao:S40"),
                                       QStringLiteral("Codigo"), {indiceCompacto(QStringLiteral("Troca"), QStringLiteral("NotaTroca"))}));
    });
}

// The returned function holds its own copy of `fatModNf`, so it can be kept and called after this
// one has returned.
AbreLoja LojasDaInstalacao(int fatModNf)
{
    return [fatModNf](int loja) -> std::unique_ptr<Banco> {
        const QString diretorio = DiretorioDaLoja(loja, fatModNf);
        // Null tells the callers that the store does not exist: the listing skips it, the marking
        // refuses the cheque.
        if (!existeBancoDoDiretorio(diretorio))
            return nullptr;
        return abreBancoDaLoja(loja, fatModNf);
    };
}

std::vector<ChequePresente> ChequesPresenteAbertos(const AbreLoja& abre)
{
    defineTabelaChequePresente();
    std::vector<ChequePresente> r;
    // Store 0 is the head office. Widening the range of stores means changing this bound, since a
    // store outside it is not listed and its cheques cannot be chosen.
    for (int loja = 0; loja <= 7; ++loja) {
        std::unique_ptr<Banco> b = abre(loja);
        if (!b)
            continue;
        b->garanteTabela(QStringLiteral("CheqPres"));
        // Not redeemed: no sale or sale 0, read through the index's own
        // expression.
        const QString troca = expressaoOrdem(*b, QStringLiteral("NotaTroca"), TipoCampo::Integer, true, false);
        // The list holds 0, which `GravaChequePresenteVendido` writes, and the engine's integer
        // sentinel for rows without a sale. Both are part of the SQL text, so nothing is bound.
        ConsultaLinhas(*b,
                       QStringLiteral("SELECT Codigo, Valor, DataCompra, NotaCompra, LojaCompra, Observacao FROM CheqPres WHERE ") +
                           troca + QStringLiteral(" IN (0, ") + b->sentinela(TipoCampo::Integer) + QLatin1Char(')'),
                       {}, [&](const LinhaConsulta& q) {
                           // The values follow both the SELECT's column order and the field order
                           // of `ChequePresente`; change the three together. The store comes from
                           // the row and not from the loop, and `MarcaChequesPresente` later opens
                           // the store by that value.
                           r.push_back({int(q.inteiro(0)), q.moeda(1), q.data(2), int(q.inteiro(3)), int(q.inteiro(4)), q.texto(5)});
                       });
    }
    std::sort(r.begin(), r.end(), [](const ChequePresente& a, const ChequePresente& b) { return a.codigo < b.codigo; });
    return r;
}

// Adds up the chosen cheques and compares the sum with the amount to split. Cheques of 30.00 and
// 50.00 against 100.00 give a value of 80.00 and an excess of 20.00; against 70.00 they give the
// message. It touches no database, so a cheque taken meanwhile is noticed only when marking.
std::variant<QString, ResgateChequesPresente> ConfereChequesPresente(const std::vector<ChequePresente>& escolhidos,
                                                                     Moeda valorParcelar)
{
    ResgateChequesPresente r;
    QStringList codigos;
    for (const ChequePresente& c : escolhidos) {
        r.valor += c.valor;
        codigos << QString::number(c.codigo);
    }
    // An exact match passes with an excess of zero. Testing before the subtraction keeps the
    // excess from going negative.
    if (valorParcelar < r.valor)
        return QStringLiteral("Valor da compra é menor que o valor do cheque presente!");
    // The cut counts characters, not codes: four six-digit codes joined make 27 characters, and
    // the fourth keeps only its first digit.
    r.usados = codigos.join(QLatin1Char('/')).left(22);
    r.excedente = valorParcelar - r.valor;
    return r;
}

// Works in two passes over the same open databases: the first only reads and may refuse, the
// second writes. An empty result means success, which is what the callback built in
// `MostraTrocaChequePresente` tests.
QString MarcaChequesPresente(const AbreLoja& abre, const std::vector<ChequePresente>& escolhidos, const VendaResgate& venda,
                             const std::function<void(const char*)>& marco)
{
    defineTabelaChequePresente();
    // The cheques by the store that sold them.
    std::map<int, std::vector<int>> porLoja;
    // Grouping lets each store be opened once and written in one transaction, however many of its
    // cheques were chosen.
    for (const ChequePresente& c : escolhidos)
        porLoja[c.lojaCompra].push_back(c.codigo);
    std::map<int, std::unique_ptr<Banco>> bancos;
    auto naoExiste = [](int loja) { return QStringLiteral("Cheque não existe na loja %1").arg(loja, 2, 10, QLatin1Char('0')); };
    // Every cheque first: a missing or taken one marks nothing.
    for (const auto& [loja, codigos] : porLoja) {
        std::unique_ptr<Banco> b = abre(loja);
        if (!b)
            return naoExiste(loja);
        b->garanteTabela(QStringLiteral("CheqPres"));
        for (int codigo : codigos) {
            // Separates a missing row from an open cheque, since both would leave `nota` at 0; the
            // callback runs only when a row was found.
            bool existe = false;
            int nota = 0;
            ConsultaLinhas(*b, QStringLiteral("SELECT NotaTroca FROM CheqPres WHERE Codigo = ?"), {codigo}, [&](const LinhaConsulta& q) {
                existe = true;
                nota = int(q.inteiro(0));
            });
            if (!existe)
                return naoExiste(loja);
            // With a redeeming sale 500, a cheque holding 0 or 500 passes and one holding 501 is
            // refused. Accepting the sale's own number lets the same sale run the marking again.
            if (nota != 0 && nota != venda.nota)
                return QStringLiteral("Cheque presente %1 já foi trocado").arg(codigo);
        }
        // Keeps the connection for the writing pass, so the stores are not opened a second time.
        bancos[loja] = std::move(b);
    }
    for (auto& [loja, b] : bancos) {
        Transacao tr(*b);
        for (int codigo : porLoja[loja]) {
            // The WHERE repeats the open-cheque test because another till may have redeemed the
            // cheque since the first pass. Test and write are one statement, so the row count
            // tells whether this sale got it.
            QSqlQuery q = b->executaPreparada(
                QStringLiteral("UPDATE CheqPres SET DataTroca = ?, NotaTroca = ?, LojaTroca = ?, Vendedor = ? WHERE Codigo = ? AND "
                               "(NotaTroca = 0 OR NotaTroca IS NULL OR NotaTroca = ?)"),
                {b->paraMotor(venda.entrada, TipoCampo::Date), venda.nota, venda.loja, venda.vendedor, codigo, venda.nota});
            // No row changed means the cheque was taken in between. The return comes before
            // `confirma` for this store; stores confirmed in earlier turns keep their marks, which
            // this same sale may pass over again.
            if (q.numRowsAffected() != 1)
                return QStringLiteral("Cheque presente %1 já foi trocado").arg(codigo);
        }
        tr.confirma();
        // Called after the store is confirmed, with text such as "loja:2". The pointer belongs to
        // a temporary and is valid only during the call, so a receiver that keeps the text must
        // copy it.
        if (marco)
            marco(QStringLiteral("loja:%1").arg(loja).toLatin1().constData());
    }
    return QString();
}

} // namespace krav

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "invoicing/gravacao/dialogos_nota.h"
#include "pos/duplicatas_cupom.h"

namespace krav {

// Tests the value, then the number, then the table, so the operator sees the first problem in that
// order and the query runs only on a positive number.
std::optional<QString> ConfereChequePresenteVendido(Banco& b, int codigo, Moeda valor, int nota)
{
    defineTabelaChequePresente();
    b.garanteTabela(QStringLiteral("CheqPres"));
    if (valor == Moeda())
        return QStringLiteral("Informe o valor do Cheque Presente!");
    if (codigo <= 0)
        return QStringLiteral("Informe o número do Cheque Presente!");
    // Leaving out the sale's own row lets a sale confirm its number again. If sale 500 sold cheque
    // 77, the count is 0 for sale 500 and 1 for sale 501.
    if (ConsultaValor(b, QStringLiteral("SELECT COUNT(*) FROM CheqPres WHERE Codigo = ? AND NotaCompra <> ?"), {codigo, nota}).toInt() > 0)
        return QStringLiteral("Cheque presente já cadastrado!");
    return std::nullopt;
}

// Opens no transaction of its own, so the delete and the insert stand or fall together only inside
// one held by the caller. It also repeats no check: `ConfereChequePresenteVendido` has to come
// first.
void GravaChequePresenteVendido(Banco& b, int codigo, Moeda valor, const QDate& data, int nota, int loja)
{
    defineTabelaChequePresente();
    b.garanteTabela(QStringLiteral("CheqPres"));
    // Matches on number and sale together, so a row that another sale wrote under this number is
    // left alone.
    b.executaPreparada(QStringLiteral("DELETE FROM CheqPres WHERE Codigo = ? AND NotaCompra = ?"), {codigo, nota});
    // The 0 in `NotaTroca` is what makes the cheque show up as open; the other redemption columns
    // stay unset until it is marked.
    b.executaPreparada(QStringLiteral("INSERT INTO CheqPres (Codigo, Valor, DataCompra, NotaCompra, LojaCompra, NotaTroca) "
                                      "VALUES (?, ?, ?, ?, ?, 0)"),
                       {codigo, valor.paraDouble(), b.paraMotor(data, TipoCampo::Date), nota, loja});
}

// Only obtains the number. The row is not written here, so the caller passes the result on to
// `GravaChequePresenteVendido`.
std::optional<int> MostraCompraChequePresente(Banco& b, Moeda valor, const QDate& data, int nota)
{
    using campos::campo;
    using campos::somenteLeitura;
    DialogoValores dlg(QStringLiteral("TfoCompraChequePresente"), QStringLiteral("Cheque Presente"),
                       {somenteLeitura(campo("edData", "Data")), somenteLeitura(campo("edNota", "Nº Nota")),
                        campo("edCodigo", "Nº Cheque", 9), somenteLeitura(campo("edValor", "Valor"))},
                       QStringLiteral("Incluir"));
    dlg.define(QStringLiteral("edData"), data.toString(QStringLiteral("dd/MM/yyyy")));
    dlg.define(QStringLiteral("edNota"), QString::number(nota));
    dlg.define(QStringLiteral("edValor"), Format(QStringLiteral("%0.2n"), {valor}));
    dlg.focoInicial = QStringLiteral("edCodigo");
    std::optional<int> codigo;
    // The cheque's printed number: digits only, refused with its message at
    // once (leaving the box) and again at "Incluir".
    auto naoNumero = [](const DialogoValores& x) -> std::optional<QString> {
        const QString t = x.valor(QStringLiteral("edCodigo")).trimmed();
        bool ok = false;
        // The comma runs the first `toInt` so that `ok` is set before it is read. "12a", "0" and
        // "-3" are refused, while an empty box passes so that the operator can still leave it.
        if (t.isEmpty() || (t.toInt(&ok), ok && t.toInt() > 0))
            return std::nullopt;
        return QStringLiteral("Nº do cheque inválido: \"%1\" não é um número.").arg(t);
    };
    dlg.aoSair = [&](DialogoValores& x, const QString& nome) {
        if (nome != QLatin1String("edCodigo"))
            return true;
        if (const auto m = naoNumero(x)) {
            dialogos().mostra(*m);
            return false;
        }
        return true;
    };
    // Returning a field name keeps the dialog open on that field; returning nothing lets it close.
    dlg.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        if (const auto m = naoNumero(x)) {
            dialogos().mostra(*m);
            return QStringLiteral("edCodigo");
        }
        bool ok = false;
        const int c = x.valor(QStringLiteral("edCodigo")).trimmed().toInt(&ok);
        // An empty box fails the conversion and goes in as 0, which brings up the message asking
        // for the number.
        if (const auto m = ConfereChequePresenteVendido(b, ok ? c : 0, valor, nota)) {
            dialogos().mostra(*m);
            return QStringLiteral("edCodigo");
        }
        if (dialogos().confirma(QStringLiteral("Confirma os dados do Cheque?")) != Botao::Sim)
            return QStringLiteral("edCodigo");
        codigo = c;
        return std::nullopt;
    };
    if (!dlg.mostra())
        return std::nullopt;
    return codigo;
}

// Lists, checks and confirms, but marks nothing itself: the marks wait in the returned callback.
// The list is read once, before the dialog opens, and is not refreshed while it stays open.
std::optional<EscolhaChequesPresente> MostraTrocaChequePresente(const DadosFechamentoCupom& d, Moeda valorParcelar)
{
    const AbreLoja abre = LojasDaInstalacao(contexto().FatModNf);
    const std::vector<ChequePresente> abertos = ChequesPresenteAbertos(abre);
    QStringList lista;
    for (const ChequePresente& c : abertos)
        lista << QStringLiteral("%1 %2 loja %3").arg(c.codigo).arg(Format(QStringLiteral("%0.2n"), {c.valor})).arg(c.lojaCompra, 2, 10, QLatin1Char('0'));
    using campos::campo;
    using campos::fixa;
    using campos::somenteLeitura;
    DialogoValores dlg(QStringLiteral("TfoTrocaChequePresente"), QStringLiteral("Troca de Cheque Presente"),
                       {fixa(somenteLeitura(campo("Abertos", "Cheques"))), campo("edCheques", "Nº Cheque"),
                        fixa(somenteLeitura(campo("lExcedente", "Excedente")))});
    dlg.define(QStringLiteral("Abertos"), lista.join(QStringLiteral(" | ")));
    dlg.focoInicial = QStringLiteral("edCheques");
    std::optional<EscolhaChequesPresente> r;
    dlg.aoConfirmar = [&](DialogoValores& x) -> std::optional<QString> {
        std::vector<ChequePresente> escolhidos;
        // Empty parts are dropped and blanks trimmed, so "12/ 15 /" yields 12 and 15.
        for (const QString& t : x.valor(QStringLiteral("edCheques")).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            const int codigo = t.trimmed().toInt();
            const auto it = std::find_if(abertos.begin(), abertos.end(), [&](const ChequePresente& c) { return c.codigo == codigo; });
            if (it != abertos.end())
                escolhidos.push_back(*it);
        }
        const auto v = ConfereChequesPresente(escolhidos, valorParcelar);
        if (const QString* m = std::get_if<QString>(&v)) {
            dialogos().mostra(*m);
            return QStringLiteral("edCheques");
        }
        if (dialogos().confirma(QStringLiteral("Confirma os dados informados?")) != Botao::Sim)
            return QStringLiteral("edCheques");
        const ResgateChequesPresente g = std::get<ResgateChequesPresente>(v);
        x.define(QStringLiteral("lExcedente"), QStringLiteral("R$ ") + Format(QStringLiteral("%8.2n"), {g.excedente}));
        const int vendedor = ConsultaValor(bancoEmpresa(),
                                           QStringLiteral("SELECT Cod_Vend1 FROM Notas WHERE Filial = ? AND Num_Nota = ? AND "
                                                          "Tipo_Nota = 1 AND Cod_Clifor = ? AND DT_ENTRADA = ?"),
                                           {d.filial, d.numNota, d.cliente, bancoEmpresa().paraMotor(d.entrada, TipoCampo::Date)})
                                 .toInt();
        // The store here is the one redeeming; the stores that sold the cheques travel inside
        // `escolhidos`.
        const VendaResgate venda{d.entrada, d.numNota, contexto().LojaAtual, vendedor};
        // Captures by copy because the callback runs after this dialog and its locals are gone. It
        // ignores the database it is given, since `abre` supplies those of the selling stores. A
        // refusal becomes an exception, so the caller cannot mistake it for success.
        r = EscolhaChequesPresente{g.valor, [abre, escolhidos, venda](Banco&) {
                                       const QString m = MarcaChequesPresente(abre, escolhidos, venda);
                                       if (!m.isEmpty())
                                           throw ErroComMensagem<std::runtime_error>(m);
                                   }};
        return std::nullopt;
    };
    if (!dlg.mostra())
        return std::nullopt;
    return r;
}

} // namespace krav
