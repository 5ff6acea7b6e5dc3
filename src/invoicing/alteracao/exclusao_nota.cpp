/*
 * Removes a stored invoice, or an inclusion being cancelled, with the rows that hang on it, and
 * hands its number back to the branch's counter. One Exclusao object serves one removal: it asks
 * its questions and reads the items, locks the related rows, then writes in a single transaction.
 * The gathering steps leave what they found in the object's members, and the writing step works
 * from those, because by then the rows themselves are going away. The list and header buttons and
 * the cloning flow enter through the functions at the end and learn the outcome from the return
 * value and NotaExcluida.
 */
#include "invoicing/alteracao/exclusao_nota.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/campo_moeda.h"
#include "data/consulta_linhas.h"
#include "data/dialeto.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/alteracao/alteracao_nota.h"
#include "invoicing/gravacao/conhecimento.h"
#include "invoicing/gravacao/conhecimento_tela.h"
#include "invoicing/gravacao/duplicatas_nota.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "products/cadastro_produto.h"
#include "products/saldo_estoque.h"
#include "services/log_sistema.h"
#include "services/processamento.h"
#include "services/registro.h"
#include "registries/nome_clifor.h"

#include <QHash>
#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace krav {

// Names the branch field that gets the number back, or nothing when the counter must stay. The
// order of the tests matters: a type 4 document whose series equals the branch's is caught by the
// coupon test and goes to UltimCupom, not to UltimaNota. For example, series "1" at a branch of
// series "1", type 1 and not authorised, gives UltimaNota; series "2" there gives nothing. grava
// also uses the empty answer to leave the branch row unlocked.
QString contadorDaExclusao(const NumeroExcluido& n)
{
    if (n.serie == QLatin1String("900"))
        return n.nfeAutorizada ? QString() : QStringLiteral("UltimoNumeroNfScan");
    if (n.serie == QLatin1String("CUP") || n.tipoNota == 4)
        return n.maoDeObra207 ? QString() : QStringLiteral("UltimCupom");
    if (n.serie == n.serieFilial)
        return n.nfeAutorizada || n.maoDeObra207 ? QString() : QStringLiteral("UltimaNota");
    return {};
}

// Uses the same conversion as the re-valuation of an altered document, so that the amount taken
// off the order's QT_ENTREGE is in selling units and not in stock units.
Moeda quantidadeDevolvidaPedido(Moeda quantidade, Moeda conversao) { return quantidadeEmVenda(quantidade, conversao); }

// Number 1234 of type 1 gives "1234*1*" followed by the eight digits of the entry date, year
// first. escreve looks the accounting batch up by equality on this text, so a change of separator
// or date format would leave the batch rows behind without any error.
QString documentoLoteContabil(int numNota, int tipoNota, const QDate& entrada)
{
    return QString::number(numNota) + QLatin1Char('*') + QString::number(tipoNota) + QLatin1Char('*') +
           entrada.toString(QStringLiteral("yyyyMMdd"));
}

// Both conditions must hold: installation 51 with nature 5949 qualifies, installation 10 with the
// same nature does not. The caller passes the header's nature, not that of the items.
bool excluiConsignacao(int fatModNf, int natOper)
{
    return QList<int>{51, 112, 142, 148, 177, 201}.contains(fatModNf) && (natOper == 5949 || natOper == 6949);
}

namespace {

// The five placeholders are bound by position, in the order Exclusao::chave returns its values.
// Changing the order here means changing it there, and in the statements on BENEF that bind the
// same list to their own column names.
const QString kOndeDocumento =
    QStringLiteral("Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");

/// The deletion's points of no return share the save's names, so the
/// second-station helper can stop dead in either.
void marcoExclusao(const char* nome)
{
    // The hook is optional; with none installed the marks do nothing.
    if (servicosGravacaoNota().marco)
        servicosGravacaoNota().marco(nome);
}

// Gives each removal a lock owner of its own, so that liberaTudo in the destructor frees the locks
// of this removal and leaves those of another one alone.
quint64 donoExclusao()
{
    // Atomic, and incremented before it is returned, so two simultaneous calls cannot get the same
    // number.
    static std::atomic<quint64> dono{0xB4000000ULL};
    return ++dono;
}

/// A stop inside the transaction: rolls everything back, its text shown.
class ErroExclusao : public std::runtime_error {
public:
    explicit ErroExclusao(const QString& m) : std::runtime_error(m.toStdString()), mensagem(m) {}
    // Kept as QString because grava shows this text alone, while the text of other exceptions is
    // put after a general "nothing was changed" sentence.
    QString mensagem;
};

// A copy of an item row taken before the deletion. The orders, processing links, service orders
// and stock balances are worked out from it, and the balances are recomputed when the row no
// longer exists.
struct ItemExcluido {
    int numItem = 0, parametro = 0, natOper = 0, ordCompra = 0, itOrdComp = 0, codReduz = 0, codDeposi = 0, numOS = 0;
    Moeda quantidade, quantidade2, conversao;
    // With codReduz and codDeposi these two make up the ChaveSaldo of the stock balance the item
    // moved.
    QString anoMes, tamanho;
};

// The first three amounts come from the order item's row; devolvida is summed here over the
// document's items and is never read from the database.
struct ItemPedido {
    Moeda quantidade, cancelada, entregue, devolvida;
};

/// An origin row of a processing link, by its origin fields.
struct OrigemBenef {
    int cliente = 0, numNota = 0, tipoNota = 0, numItem = 0;
    QDate entrada;
    // What this origin gets back: the link's own quantity, or the item's when the link has none.
    Moeda devolvida;
    QString texto(int filial) const
    {
        // The lock name of the origin row. It excludes only those who build the same text, so the
        // order of the parts and the ISO date are part of the agreement.
        return QStringList{QString::number(filial), QString::number(cliente), QString::number(numNota),
                           QString::number(tipoNota), entrada.toString(Qt::ISODate), QString::number(numItem)}
            .join(QLatin1Char('|'));
    }
};

/// A deletion, or the cancel of an inclusion: the same removal without the
/// questions, receivables, service orders, twin and balances (an unsaved
/// document moved no stock), order items only for items of a stock
/// history above 50, and the processing origins reopened for the next
/// inclusion's recomputation.
enum class Remocao { Exclusao, Cancelamento };

// Meant for one removal: the lists only grow and are not cleared between runs. executa or cancela
// fills them and takes the locks, grava writes, and the destructor frees whatever is still held,
// also when a question was answered with no.
class Exclusao {
public:
    // The members are initialised from one another (the module from the logic, the header table
    // from the module, the connection from the table), so their declaration order below must stay
    // as it is.
    explicit Exclusao(MovFaturaLogica& l, Remocao modo = Remocao::Exclusao)
        : l_(l), dm_(l.moduloMovimento()), n_(dm_.TNotas), b_(n_.banco()), dono_(donoExclusao()),
          cancelamento_(modo == Remocao::Cancelamento)
    {
    }
    ~Exclusao()
    {
        // However the deletion ends, the next one asks its passwords and
        // reason again, and writes nothing of another action's.
        l_.ExclusaoSilenciosa = false;
        // The extra write belongs to one deletion only; left set, it would run inside the next
        // one, also when this deletion was given up.
        l_.GravacaoNaExclusao = nullptr;
        // A chain of locks still open (a stop after them) is undone first.
        cadeiaTravas_.reset();
        Table& f = DMFilial().TFilial;
        if (travouFilial_ && f.State() == dsEdit)
            f.Cancel();
        // A failed release must not leave the destructor: an exception thrown out of it would end
        // the program.
        try {
            b_.liberaTudo(dono_);
        } catch (...) {
        }
    }
    bool executa();
    bool cancela();
    bool grava();
    int itensRemovidos() const { return int(itens_.size()); }

private:
    // Reads the row the header cursor stands on at the moment of the call. The key is copied to k_
    // at the start, so that the statements do not depend on the cursor.
    Field& n(const char* nome) { return n_[QLatin1String(nome)]; }
    QVariantList chave(const ChaveDocumento& k) const
    {
        // Same order as the placeholders of kOndeDocumento. The date passes through paraMotor to
        // take the form the engine compares with.
        return {k.filial, k.numNota, k.tipoNota, k.codClifor, b_.paraMotor(k.dtEntrada, TipoCampo::Date)};
    }
    bool trava(const QString& tabela, const QString& chave);
    /// Every lock of the list, or false when one was given up.
    bool travaTodos(const std::vector<std::pair<QString, QString>>& travas);
    // This and the next gathering steps return false to stop the removal before escreve deletes
    // anything; true also means there was nothing to do.
    bool perguntas();
    bool duplicatas();
    std::vector<ItemExcluido> leItens(const ChaveDocumento& k);
    bool pedidos(const std::vector<ItemExcluido>& itens);
    bool companheira();
    bool beneficiamento();
    bool ordensServico();
    bool gemea();
    // Must run inside the given transaction: it relies on an exception undoing what it has already
    // written.
    void escreve(Transacao& tr);
    void excluiItens(const ChaveDocumento& k);
    QString textoAuditoria(const QString& motivo);
    /// After a rollback the branch cursor reads the counter as stored.
    /// Where locks are rows (SQLite) they are taken inside the chain the
    /// write then joins: its hold on the database keeps every other station
    /// out until the one commit. Closed (the locks taken committed) before
    /// any question or wait.
    void abreCadeiaTravas()
    {
        // On engines whose locks are not rows the chain stays empty, and the later tests of
        // cadeiaTravas_ take the ordinary path. A call while a chain is open changes nothing.
        if (!cadeiaTravas_ && dialeto::travasSaoLinhas(b_))
            cadeiaTravas_.emplace(b_);
    }
    void fechaCadeiaTravas()
    {
        if (!cadeiaTravas_)
            return;
        // The commit has to come before the reset: a reset on its own undoes the chain, as the
        // failure branches of grava want, and the locks just taken would go with it.
        cadeiaTravas_->confirma();
        cadeiaTravas_.reset();
    }

    void restauraFilial()
    {
        Table& f = DMFilial().TFilial;
        if (!travouFilial_)
            return;
        // The edit is dropped before the refresh. If the counter had already been posted inside
        // the transaction there is no edit left, and the refresh alone brings back the stored
        // number.
        if (f.State() == dsEdit)
            f.Cancel();
        f.Refresh();
        travouFilial_ = false;
    }

    MovFaturaLogica& l_;
    TDMMovPed& dm_;
    Table& n_;
    Banco& b_;
    const quint64 dono_;
    const bool cancelamento_;
    ChaveDocumento k_;
    bool silenciosa_ = false;
    // sistemaDocumento_ is filled by perguntas only, so it has no value when an inclusion is
    // cancelled.
    QString motivo_, sistemaDocumento_, chaveTexto_;
    NumeroExcluido numero_;
    // True only while this removal holds the branch row for the counter. An edit someone else
    // opened on it is not ours to post or cancel.
    bool travouFilial_ = false;
    // Left empty when the branch does not keep receivables, and then escreve does not touch them.
    std::optional<DocumentoDuplicatas> docDuplicatas_;
    QStringList duplicatas_;
    bool conhecimento_ = false;
    std::vector<ItemExcluido> itens_;
    // Set only when the twin document exists, like companheira_ below; escreve takes a set value
    // as the order to delete that document too.
    std::optional<ChaveDocumento> gemea_;
    std::vector<ItemExcluido> itensGemea_;
    std::optional<ChaveDocumento> companheira_;
    std::vector<ItemExcluido> itensCompanheira_;
    std::map<QString, ItemPedido> pedidos_;  ///< order item key text -> amounts
    std::set<QString> cabecalhosPedido_;     ///< order header key texts
    std::vector<std::pair<OrigemBenef, int>> destinos_; ///< origin, destination item
    std::set<int> ordensServico_;
    std::optional<Transacao> cadeiaTravas_;
};

bool Exclusao::trava(const QString& tabela, const QString& chave)
{
    // Tries again for as long as the user agrees to wait; there is no limit on the attempts.
    for (;;) {
        if (b_.travaRegistro(tabela, chave, dono_))
            return true;
        if (!PerguntaRegistroBloqueado())
            return false;
    }
}

bool Exclusao::travaTodos(const std::vector<std::pair<QString, QString>>& travas)
{
    // The free ones in one statement; the question for each held one
    // after, with nothing of ours waiting on the database meanwhile.
    abreCadeiaTravas();
    // What comes back is the list of locks held by others; the rest are already ours. If a chain
    // was closed by an earlier group, this group has opened a new one.
    const QList<Banco::RegistroTrava> presas = b_.travaRegistros(QList<Banco::RegistroTrava>(travas.begin(), travas.end()), dono_);
    if (!presas.isEmpty())
        fechaCadeiaTravas();
    // When the user gives up on one, the locks already taken are not freed here but by the
    // destructor.
    for (const auto& [tabela, chave] : presas)
        if (!trava(tabela, chave))
            return false;
    return true;
}

// Runs the gates in order and copies the document's key, series and authorisation for the later
// steps. A silent deletion skips the confirmations, the right, the passwords and the reason, but
// still has to find the stored document, belong to invoicing and fall in an open period.
bool Exclusao::perguntas()
{
    const bool nfe = !n("ChaveAcesso").AsString().trimmed().isEmpty();
    if (!silenciosa_ && nfe) {
        dialogos().avisa(QStringLiteral("A nota fiscal selecionada, é ELETRÔNICA. Você deve clicar com o botão direito "
                                        "sobre a nota e selecionar a opção ANULAR NOTA FISCAL!"));
        // The answer is trimmed and put in upper case, so " ok " is accepted; closing the dialog
        // or any other text stops the deletion.
        const std::optional<QString> ok =
            dialogos().entrada(QStringLiteral("Digite OK se mesmo assim deseja excluir :"), QStringLiteral("Confirme : "),
                               QString(), false);
        if (!ok || ok->trimmed().toUpper() != QLatin1String("OK"))
            return false;
    }
    const Contexto& ctx = contexto();
    k_ = {int(n("Filial").AsInteger()), int(n("Num_Nota").AsInteger()), int(n("Tipo_Nota").AsInteger()),
          int(n("Cod_Clifor").AsInteger()), n("DT_ENTRADA").AsDate()};
    numero_.serie = n("SERIE").AsString().trimmed();
    numero_.tipoNota = k_.tipoNota;
    // An access key alone is not enough: the protocol must be there too. An authorised document's
    // number is not given back, while one with a key but no protocol can still return its number.
    numero_.nfeAutorizada = nfe && !n("Protocolo").AsString().trimmed().isEmpty();
    numero_.maoDeObra207 = ctx.FatModNf == 207 && k_.tipoNota == 8;
    numero_.serieFilial = DMFilial().TFilial[QStringLiteral("SerieNf")].AsString().trimmed();

    // The document again, as stored now (another station may have
    // deleted it since the list was read).
    if (!b_.escalar(QStringLiteral("SELECT 1 FROM Notas WHERE ") + kOndeDocumento, chave(k_)).isValid()) {
        dialogos().erro(QStringLiteral("Erro ao tentar localizar a nf para exclusão!"));
        return false;
    }
    if (!silenciosa_) {
        if (l_.temPermissao && !l_.temPermissao(QStringLiteral("ExcluirNotaFiscal"), true))
            return false;
        // Type 2 asks for a password of its own, on top of the general deletion password further
        // down. With no autorizaSenha installed the answer counts as a refusal.
        if (k_.tipoNota == 2 && !(l_.autorizaSenha && l_.autorizaSenha(213))) {
            dialogos().erro(QStringLiteral("Impossivel excluir nota de mão de obra"));
            return false;
        }
    }
    if (n("SISTEMA").AsString() != QLatin1String("F")) {
        dialogos().erro(QStringLiteral("Nota nao pertence ao faturamento"));
        return false;
    }
    if (!ValidaDataProcessamento(QStringLiteral("FATURAMENTO"), k_.dtEntrada))
        return false;
    l_.ChaveNotaIncluida = chaveTexto_ = textoChaveNota(n_);
    l_.OperacaoLiberada = true;
    if (!silenciosa_) {
        if (!(l_.autorizaSenha && l_.autorizaSenha(76)))
            return false;
        if (dialogos().confirma(QStringLiteral("Confirma exclusao da nota ?\r\rNa tela a seguir, informe o motivo da "
                                               "exclusão com no mínimo 10 caracteres...")) != Botao::Sim)
            return false;
        const std::optional<QString> motivo =
            dialogos().entrada(QStringLiteral("Informe o motivo da exclusão :"), QStringLiteral("Motivo :"), QString(), false);
        if (!motivo || motivo->size() < 10) {
            dialogos().erro(QString::fromUtf16(MotivoExclusaoCurto));
            return false;
        }
        // A silent deletion never gets here, so its audit text ends with an empty reason.
        motivo_ = *motivo;
    }
    l_.SaidaPermitida = true;
    // Cleared already at this point; the rest of this deletion goes by silenciosa_, which executa
    // copied before the questions.
    l_.ExclusaoSilenciosa = false;
    // Nature as text: "500" and above are sales.
    sistemaDocumento_ = n("Nat_Oper").AsString() >= QLatin1String("500") ? QStringLiteral("0") : QStringLiteral("1");
    // The nature was compared as text, character by character: "5102" is not below "500" because
    // "1" comes after "0", so it gives "0", while "1102" gives "1". The receivables and orders
    // code reads the same value from these two shared places.
    l_.SistemaDuplicata = sistemaDocumento_;
    contexto().SistemaPedido = sistemaDocumento_;
    return true;
}

// Finds the receivables the deletion will take along and refuses when one has a settlement. It
// only reads them; escreve deletes what is listed in duplicatas_.
bool Exclusao::duplicatas()
{
    const bool ctr = contexto().SubModoFaturamento == QLatin1String("CTR");
    std::optional<Conhecimento> c;
    if (ctr) {
        c = LeConhecimento(b_, k_.filial, k_.numNota, k_.dtEntrada);
        if (!c) {
            dialogos().erro(QStringLiteral("Não conseguiu encontrar o Conhecimento."));
            return false;
        }
        conhecimento_ = true;
    }
    b_.garanteTabela(QStringLiteral("FATURCFG"));
    // Without "S" here the document's receivables are not even looked at, and the deletion goes
    // on.
    if (b_.escalar(QStringLiteral("SELECT CreCob FROM FATURCFG WHERE Filial = ?"), {k_.filial}).toString() != QLatin1String("S"))
        return true;
    int cliente = k_.codClifor;
    // With CIF freight the receivable is looked up under the sender of the transport document
    // instead of the invoice's client.
    if (c && c->frete == QLatin1String("CIF") && c->remetente != 0)
        cliente = c->remetente;
    docDuplicatas_ = DocumentoDuplicatas{k_.filial, sistemaDocumento_, cliente, k_.numNota, k_.dtEntrada};
    for (const char* t : {"Duplicat", "Baixadpl"})
        b_.garanteTabela(QString::fromLatin1(t));
    // Every receivable of this number and entry date: another document of
    // the client with the same number keeps its own.
    bool baixada = false;
    // One row per receivable, with 1 in the second column when Baixadpl holds a settlement for it.
    // One settled instalment out of several is enough to stop the whole deletion.
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT d.DUPLICATA, CASE WHEN EXISTS (SELECT 1 FROM Baixadpl x WHERE x.Filial = d.Filial AND "
                                  "x.SISTEMA = d.SISTEMA AND x.Cod_Clifor = d.Cod_Clifor AND x.DUPLICATA = d.DUPLICATA AND "
                                  "x.DATA_ENT = d.DATA_ENT) THEN 1 ELSE 0 END FROM Duplicat d WHERE d.Filial = ? AND "
                                  "d.SISTEMA = ? AND d.Cod_Clifor = ? AND d.Nota = ? AND d.DATA_ENT = ? ORDER BY d.DATA_VEN"),
                   {k_.filial, sistemaDocumento_, cliente, k_.numNota, b_.paraMotor(k_.dtEntrada, TipoCampo::Date)},
                   [&](const LinhaConsulta& r) {
                       duplicatas_ << r.texto(0);
                       baixada = baixada || r.inteiro(1) != 0;
                   });
    if (baixada) {
        dialogos().erro(QStringLiteral("Impossivel excluir NF com duplicata ja baixada Nota : ") + QString::number(k_.numNota) +
                        QStringLiteral("\r\rPrimeiro, excluir as baixas da duplicata relativa a esta nota fiscal antes de "
                                       "prosseguir... após isto, tentar anular a nota novamente..."));
        // perguntas had set this to true, so the refusal has to take it back.
        l_.OperacaoLiberada = false;
        l_.restauraPosicaoListaSalva();
        return false;
    }
    return true;
}

// Also used for the twin and the companion, which is why the key is a parameter and not k_. The
// left join keeps an item whose product row is gone; an inner join would drop it from everything
// given back later.
std::vector<ItemExcluido> Exclusao::leItens(const ChaveDocumento& k)
{
    for (const char* t : {"Notai", "Estproma"})
        b_.garanteTabela(QString::fromLatin1(t));
    std::vector<ItemExcluido> r;
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT i.Num_Item, i.Parametro, i.Nat_Oper, i.Ord_Compra, i.It_OrdComp, i.Cod_Reduz, i.Cod_Deposi, "
                                  "i.NumOS, i.QUANTIDADE, i.Quantidade2, p.CONVERSAO, i.ANO_MES, i.TAMANHO FROM Notai i "
                                  "LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz WHERE "
                                  "i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? AND "
                                  "i.DT_ENTRADA = ? ORDER BY i.Num_Item"),
                   chave(k), [&](const LinhaConsulta& l) {
                       ItemExcluido i;
                       // The columns are read by position with a running counter, so a column
                       // added to the SELECT needs its line at the same place here.
                       int c = 0;
                       i.numItem = int(l.inteiro(c++));
                       i.parametro = int(l.inteiro(c++));
                       i.natOper = int(l.inteiro(c++));
                       i.ordCompra = int(l.inteiro(c++));
                       i.itOrdComp = int(l.inteiro(c++));
                       i.codReduz = int(l.inteiro(c++));
                       i.codDeposi = int(l.inteiro(c++));
                       i.numOS = int(l.inteiro(c++));
                       i.quantidade = Moeda::deDouble(l.real(c++));
                       i.quantidade2 = Moeda::deDouble(l.real(c++));
                       i.conversao = Moeda::deDouble(l.real(c++));
                       i.anoMes = l.texto(c++);
                       i.tamanho = l.texto(c++);
                       r.push_back(i);
                   });
    return r;
}

/// The order items the document delivered and their headers, locked; a
/// refused lock stops the deletion (the delivered quantity would stay).
bool Exclusao::pedidos(const std::vector<ItemExcluido>& itens)
{
    // Installation 172 gives back the item's second quantity instead of the first.
    const bool qtd2 = contexto().FatModNf == 172;
    // Decided item by item from the item's own nature: 5102 gives "0", 1102 gives "1". The order
    // header's key uses the document's value instead.
    auto sistemaDe = [](const ItemExcluido& i) { return i.natOper > 5000 ? QStringLiteral("0") : QStringLiteral("1"); };
    // escreve splits this text again by position, so the order of the parts must agree with its
    // indexes.
    auto chaveDe = [&](const QString& sistema, int pedido, int item) {
        return QStringList{QString::number(k_.filial), sistema, QString::number(pedido), QString::number(k_.codClifor),
                           QString::number(item)}
            .join(QLatin1Char('|'));
    };
    // A set, so an order delivered by several items is asked for once. With no order at all the
    // function leaves early, which also keeps the IN list below from being empty.
    std::set<int> numeros;
    for (const ItemExcluido& i : itens)
        if (i.ordCompra != 0 && i.itOrdComp != 0 && !(cancelamento_ && i.parametro <= 50))
            numeros.insert(i.ordCompra);
    if (numeros.empty())
        return true;
    // The orders' items in one read; those the document did not deliver
    // are passed over below.
    b_.garanteTabela(QStringLiteral("Pdcpi"));
    // The branch and client come first because their placeholders precede the IN list; then one
    // value for each question mark.
    QVariantList valores{k_.filial, k_.codClifor};
    QStringList marcas;
    for (int pedido : numeros) {
        valores << pedido;
        marcas << QStringLiteral("?");
    }
    // Read once before the locks to learn which order items exist, and once more under them to get
    // the amounts that count.
    const auto le = [&] {
        std::map<QString, ItemPedido> r;
        ConsultaLinhas(b_,
                       QStringLiteral("SELECT SISTEMA, Num_Pdcp, Num_Item, QUANTIDADE, QT_CANCELA, QT_ENTREGE FROM Pdcpi WHERE "
                                      "Filial = ? AND Cod_Clifor = ? AND Num_Pdcp IN (%1)")
                           .arg(marcas.join(QStringLiteral(", "))),
                       valores, [&](const LinhaConsulta& l) {
                           r.emplace(chaveDe(l.texto(0), int(l.inteiro(1)), int(l.inteiro(2))),
                                     ItemPedido{Moeda::deDouble(l.real(3)), Moeda::deDouble(l.real(4)),
                                                Moeda::deDouble(l.real(5)), {}});
                       });
        return r;
    };
    const std::map<QString, ItemPedido> lidos = le();
    std::vector<std::pair<QString, QString>> travas;
    for (const ItemExcluido& i : itens) {
        if (i.ordCompra == 0 || i.itOrdComp == 0 || (cancelamento_ && i.parametro <= 50))
            continue;
        const QString sistema = sistemaDe(i);
        const QString chaveItem = chaveDe(sistema, i.ordCompra, i.itOrdComp);
        // Several items may deliver the same order item, and the companion's items add to the same
        // map in a second call. Lines of 5 and 3 on one order item end as devolvida 8 under a
        // single lock.
        auto it = pedidos_.find(chaveItem);
        if (it == pedidos_.end()) {
            const auto lido = lidos.find(chaveItem);
            // An order item that no longer exists is passed over, and its order header is then not
            // touched on its account either.
            if (lido == lidos.end())
                continue;
            travas.push_back({QStringLiteral("Pdcpi"), chaveItem});
            it = pedidos_.emplace(chaveItem, lido->second).first;
        }
        it->second.devolvida += quantidadeDevolvidaPedido(qtd2 ? i.quantidade2 : i.quantidade, i.conversao);
        const QString chaveCabecalho = QStringList{QString::number(k_.filial), sistemaDocumento_,
                                                   QString::number(i.ordCompra), QString::number(k_.codClifor)}
                                           .join(QLatin1Char('|'));
        // The header key needs sistemaDocumento_, which a cancelled inclusion does not have; there
        // only the order items are corrected. The insert reports true the first time only, so each
        // header is locked once.
        if (!cancelamento_ && cabecalhosPedido_.insert(chaveCabecalho).second)
            travas.push_back({QStringLiteral("Pdcps"), chaveCabecalho});
    }
    if (!travaTodos(travas))
        return false;
    // Read again under the locks: another station may have changed the
    // delivered quantity while this one waited for them.
    for (const auto& [texto, atual] : le()) {
        const auto it = pedidos_.find(texto);
        if (it == pedidos_.end())
            continue;
        // The three amounts are copied one by one: assigning the whole structure would put
        // devolvida, summed above, back to zero.
        it->second.quantidade = atual.quantidade;
        it->second.cancelada = atual.cancelada;
        it->second.entregue = atual.entregue;
    }
    return true;
}

/// The processing links whose destination is an item of the document: their
/// origins locked, to get the quantity back.
bool Exclusao::beneficiamento()
{
    const bool destino = QList<int>{99, 179}.contains(contexto().FatModNf) || n("COMPLNATOP").AsString() == QLatin1String("D");
    if (!destino)
        return true;
    b_.garanteTabela(QStringLiteral("BENEF"));
    // The items' quantities by item number, for links that carry none of their own.
    QHash<int, Moeda> quantidades;
    for (const ItemExcluido& i : itens_)
        quantidades.insert(i.numItem, i.quantidade);
    // Each origin gets back what its own link settled (a line split over
    // several origins); a link without a quantity gives the line's.
    ConsultaLinhas(b_,
                   QStringLiteral("SELECT OCodClifor, ONum_Nota, OTipo_Nota, OData_Ent, ONum_Item, DNum_Item, "
                                  "COALESCE(Quantidade, 0) FROM BENEF WHERE Filial = ? AND DNum_Nota = ? AND "
                                  "DTipo_Nota = ? AND DCodClifor = ? AND DData_Ent = ?"),
                   chave(k_), [&](const LinhaConsulta& l) {
                       // A line of 10 settled against two origins with links of 6 and 4 gives back
                       // 6 and 4. A link holding 0 gives back the whole 10 of its line.
                       const Moeda vinculo = Moeda::deDouble(l.real(6));
                       OrigemBenef o{int(l.inteiro(0)), int(l.inteiro(1)), int(l.inteiro(2)), int(l.inteiro(4)), l.data(3),
                                     vinculo != Moeda() ? vinculo : quantidades.value(int(l.inteiro(5)))};
                       destinos_.push_back({o, int(l.inteiro(5))});
                   });
    std::vector<std::pair<QString, QString>> travas;
    for (const auto& [origem, item] : destinos_)
        travas.push_back({QStringLiteral("BENEF"), origem.texto(k_.filial)});
    return travaTodos(travas);
}

// A service order named by several items is locked and rewritten once, thanks to the set. For
// branch 1 and order 77 the lock is "1|Osv|77".
bool Exclusao::ordensServico()
{
    for (const ItemExcluido& i : itens_)
        if (i.numOS != 0)
            ordensServico_.insert(i.numOS);
    if (ordensServico_.empty())
        return true;
    registraTabelasCadastroProduto();
    b_.garanteTabela(QStringLiteral("OrcaOfic"));
    std::vector<std::pair<QString, QString>> travas;
    for (int os : ordensServico_)
        travas.push_back({QStringLiteral("OrcaOfic"), QStringLiteral("%1|Osv|%2").arg(k_.filial).arg(os)});
    return travaTodos(travas);
}

/// An unfinished twin (type 0) of the same number, client and date goes
/// with the document; its items are locked first.
bool Exclusao::gemea()
{
    // A document of type 0 would find itself as its own twin and be deleted twice.
    if (k_.tipoNota == 0)
        return true;
    ChaveDocumento g = k_;
    g.tipoNota = 0;
    if (!b_.escalar(QStringLiteral("SELECT 1 FROM Notas WHERE ") + kOndeDocumento, chave(g)).isValid())
        return true;
    gemea_ = g;
    itensGemea_ = leItens(g);
    std::vector<std::pair<QString, QString>> travas;
    for (const ItemExcluido& i : itensGemea_)
        travas.push_back({QStringLiteral("Notai"), g.textoItem(i.numItem)});
    return travaTodos(travas);
}

/// The labour companion of a branch that keeps labour apart (`MaoObra`
/// "S"): the document of the same number, client and date of type 2 (8
/// beside a type 3) goes too, its order items given back like the
/// document's own.
bool Exclusao::companheira()
{
    if (DMFilial().TFilial[QStringLiteral("MAOOBRA")].AsString() != QLatin1String("S"))
        return true;
    ChaveDocumento c = k_;
    // A type 3 document looks for type 8, the others for type 2. A type 2 document would look for
    // itself, and the next test stops that.
    c.tipoNota = k_.tipoNota == 3 ? 8 : 2;
    if (c.tipoNota == k_.tipoNota ||
        !b_.escalar(QStringLiteral("SELECT 1 FROM Notas WHERE ") + kOndeDocumento, chave(c)).isValid())
        return true;
    companheira_ = c;
    itensCompanheira_ = leItens(c);
    // Adds to the amounts already gathered from the document's own items, so an order item
    // delivered by both documents is written once with the sum.
    return pedidos(itensCompanheira_);
}

// Takes the fields from the header cursor as displayed. grava drops the screen's pending changes
// first, so the log shows the stored values and not half-made edits.
QString Exclusao::textoAuditoria(const QString& motivo)
{
    const QString nome = NomeClifor(b_, k_.filial, k_.codClifor);
    return QStringLiteral("Exclusão de nota fiscal  |Num ") + n("Num_Nota").DisplayText() + QStringLiteral(" |Tipo ") +
           n("Tipo_Nota").DisplayText() + QStringLiteral(" |Clifor ") + n("Cod_Clifor").DisplayText() + QStringLiteral(" |") +
           nome + QStringLiteral(" |Cfop ") + n("Nat_Oper").DisplayText() + QStringLiteral("|Valor: ") +
           n("VLR_NOTA").DisplayText() + QStringLiteral("|Vlr Icms: ") + n("VLR_ICMS").DisplayText() +
           QStringLiteral("|Vlr Ipi: ") + n("VLR_IPI").DisplayText() + QStringLiteral(" |Chave Acesso ") +
           n("ChaveAcesso").DisplayText() + QStringLiteral("|Motivo:") + motivo;
}

/// The item rows of a document and every row hanging on them.
void Exclusao::excluiItens(const ChaveDocumento& k)
{
    // Notai stands last, after the rows that hang on it. A new table with rows per item belongs
    // before it, with the same five key columns, or its rows would outlive the document.
    for (const char* t : {"ObsNotai", "NOTAI3", "nfe_notai_medicamentos", "nfe_notai_veic", "Nfe_notai_imp", "Notai"}) {
        b_.garanteTabela(QString::fromLatin1(t));
        b_.executaPreparada(QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(t)) + kOndeDocumento, chave(k));
    }
}

// Writes the whole removal from the gathered lists. Lists that a cancelled inclusion never fills
// (receivables, service orders, twin, companion) simply produce no statement.
void Exclusao::escreve(Transacao& tr)
{
    const Contexto& ctx = contexto();
    if (!cancelamento_)
        GravaLogSistema(ctx.FilialAtual, QStringLiteral("foMovFatura"), QStringLiteral("X"), ctx.UsuarioAtual, QString(),
                    textoAuditoria(motivo_));
    marcoExclusao("auditoria");
    if (conhecimento_)
        ApagaConhecimento(b_, k_.filial, k_.numNota, k_.dtEntrada);
    if (docDuplicatas_) {
        ExcluiDuplicatasNota(b_, *docDuplicatas_, duplicatas_);
        // Counts what is left after the deletion. A remainder only brings a warning: the
        // transaction goes on and the document is still removed.
        const QVariant resta = b_.escalar(QStringLiteral("SELECT COUNT(*) FROM Duplicat WHERE Filial = ? AND SISTEMA = ? AND "
                                                         "Cod_Clifor = ? AND Nota = ? AND DATA_ENT = ?"),
                                          {k_.filial, docDuplicatas_->sistema, docDuplicatas_->cliente, k_.numNota,
                                           b_.paraMotor(k_.dtEntrada, TipoCampo::Date)});
        if (resta.toInt() > 0)
            dialogos().avisa(QStringLiteral("As duplicatas não foram excluídas. Verifique."));
    }
    // This key has no note type and another column order, so chave() cannot supply its values.
    b_.executaPreparada(QStringLiteral("DELETE FROM Obserfat WHERE Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND "
                                       "DT_ENTRADA = ?"),
                        {k_.filial, k_.codClifor, k_.numNota, b_.paraMotor(k_.dtEntrada, TipoCampo::Date)});

    for (const auto& [texto, p] : pedidos_) {
        const QStringList c = texto.split(QLatin1Char('|'));
        // Ordered 100, cancelled 10, delivered 60, and 25 given back: the delivered quantity
        // becomes 35 and the balance 100 - (10 + 35) = 55. The balance is computed afresh from the
        // other amounts, not adjusted.
        const Moeda entregue = p.entregue - p.devolvida;
        b_.executaPreparada(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = ?, Saldo = ? WHERE Filial = ? AND SISTEMA = ? AND "
                                           "Num_Pdcp = ? AND Cod_Clifor = ? AND Num_Item = ?"),
                            {entregue.paraDouble(), (p.quantidade - (p.cancelada + entregue)).paraDouble(), c[0].toInt(), c[1],
                             c[2].toInt(), c[3].toInt(), c[4].toInt()});
    }
    for (const QString& texto : cabecalhosPedido_) {
        const QStringList c = texto.split(QLatin1Char('|'));
        b_.executaPreparada(QStringLiteral("UPDATE Pdcps SET SITUACAO = '0' WHERE Filial = ? AND SISTEMA = ? AND Num_PdCp = ? "
                                           "AND Cod_Clifor = ?"),
                            {c[0].toInt(), c[1], c[2].toInt(), c[3].toInt()});
    }
    // BENEF holds both the origin rows and the links to destinations. An origin row has no
    // destination client, and this condition keeps the update from also changing the links that
    // name the same origin.
    const QString origemVazia = QStringLiteral("(DCodClifor IS NULL OR DCodClifor = 0)");
    for (const auto& [o, item] : destinos_) {
        // With one item settled against several origins, the first pass deletes all of its links
        // and the later ones find none. The origins still get their share, because the quantities
        // were read into destinos_ beforehand.
        b_.executaPreparada(QStringLiteral("DELETE FROM BENEF WHERE Filial = ? AND DNum_Nota = ? AND DTipo_Nota = ? AND "
                                           "DCodClifor = ? AND DData_Ent = ? AND DNum_Item = ?"),
                            chave(k_) << item);
        // A cancelled inclusion reopens the origin (balance 1): the next
        // inclusion for the client recomputes it from its links.
        const bool reabre = cancelamento_ && n("COMPLNATOP").AsString() == QLatin1String("D");
        // The balance's placeholder stands before those of the key, so the returned quantity is
        // bound first; when reopening, the balance is a literal and nothing is bound for it. A
        // balance of 4 with 6 given back becomes 10.
        b_.executaPreparada(QStringLiteral("UPDATE BENEF SET Saldo = %1 WHERE Filial = ? AND OCodClifor = ? AND ONum_Nota = ? AND "
                                           "OTipo_Nota = ? AND OData_Ent = ? AND ONum_Item = ? AND ")
                                    .arg(reabre ? QStringLiteral("1") : QStringLiteral("COALESCE(Saldo, 0) + ?")) +
                                origemVazia,
                            (reabre ? QVariantList{} : QVariantList{o.devolvida.paraDouble()}) +
                                QVariantList{k_.filial, o.cliente, o.numNota, o.tipoNota, b_.paraMotor(o.entrada, TipoCampo::Date),
                                             o.numItem});
    }
    // Here the document is itself the origin, so its own origin rows go. Rows that already name a
    // destination client are kept by the condition.
    if (!cancelamento_ && n("COMPLNATOP").AsString() == QLatin1String("O")) {
        b_.garanteTabela(QStringLiteral("BENEF"));
        b_.executaPreparada(QStringLiteral("DELETE FROM BENEF WHERE Filial = ? AND ONum_Nota = ? AND OTipo_Nota = ? AND "
                                           "OCodClifor = ? AND OData_Ent = ? AND ") +
                                origemVazia,
                            chave(k_));
    }
    for (int os : ordensServico_)
        b_.executaPreparada(QStringLiteral("UPDATE OrcaOfic SET Situacao = 'E' WHERE Filial = ? AND Tipo = 'Osv' AND Codigo = ?"),
                            {k_.filial, os});

    if (!cancelamento_) {
        if (excluiConsignacao(ctx.FatModNf, int(n("Nat_Oper").AsInteger()))) {
            b_.garanteTabela(QStringLiteral("Condicio"));
            // One statement per item; the item's codDeposi is what Cod_Cor is compared with.
            for (const ItemExcluido& i : itens_)
                b_.executaPreparada(QStringLiteral("DELETE FROM Condicio WHERE Filial = ? AND Cod_Reduz = ? AND Tamanho = ? AND "
                                                   "Cod_Cor = ?"),
                                    {k_.filial, i.codReduz, i.tamanho, i.codDeposi});
        }
        b_.garanteTabela(QStringLiteral("Loteictb"));
        b_.executaPreparada(QStringLiteral("DELETE FROM Loteictb WHERE Filial = ? AND Cod_Clifor = ? AND DOCUMENTO = ? AND "
                                           "Num_Baixa = 1"),
                            {k_.filial, k_.codClifor, documentoLoteContabil(k_.numNota, k_.tipoNota, k_.dtEntrada)});
    }
    excluiItens(k_);
    if (gemea_)
        excluiItens(*gemea_);
    if (companheira_) {
        b_.garanteTabela(QStringLiteral("BENEF"));
        b_.executaPreparada(QStringLiteral("DELETE FROM BENEF WHERE Filial = ? AND ONum_Nota = ? AND OTipo_Nota = ? AND "
                                           "OCodClifor = ? AND OData_Ent = ? AND (DCodClifor IS NULL OR DCodClifor = 0)"),
                            chave(*companheira_));
        excluiItens(*companheira_);
    }
    marcoExclusao("itens");
    if (!cancelamento_ && !SaldoAdiadoDuranteMovimento()) {
        // Once per balance row, after the rows are gone.
        std::vector<ChaveSaldo> chaves;
        // The lists of the twin and the companion are empty when there is none, so all three can
        // be walked without asking.
        for (const auto* lista : {&itens_, &itensGemea_, &itensCompanheira_})
            for (const ItemExcluido& i : *lista)
                chaves.push_back({i.anoMes, i.codReduz, i.tamanho, i.codDeposi});
        // Works in the same transaction, so it sees the items as deleted and its result is undone
        // with them if a later step fails.
        for (const SaldoMes& s : AtualizaSaldosEstoque(tr, chaves))
            avisaSaldoNegativo(s);
    }
    marcoExclusao("saldos");

    Table& f = DMFilial().TFilial;
    // Posting the counter inside the transaction keeps number and document together: both go back
    // or neither does. Without the branch row's lock this is skipped and the counter stays as it
    // was.
    if (travouFilial_) {
        const QString contador = contadorDaExclusao(numero_);
        if (!contador.isEmpty())
            DevolveNumeroNota(f, contador, k_.numNota);
        f.Post();
    }

    for (const char* t : {"NotasDataSoft", "NOTAS3"}) {
        b_.garanteTabela(QString::fromLatin1(t));
        b_.executaPreparada(QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(t)) + kOndeDocumento, chave(k_));
    }
    // Exactly one header must go. With none deleted, for instance because another station removed
    // it in the meantime, the exception undoes the whole removal, including orders and balances
    // already written.
    if (b_.executaPreparada(QStringLiteral("DELETE FROM Notas WHERE ") + kOndeDocumento, chave(k_)).numRowsAffected() != 1)
        throw ErroExclusao((cancelamento_ ? QStringLiteral("ERRO 2 NO CANCELAMENTO/INCLUSAO - CONTACTAR O SUPORTE\rChave ")
                                          : QStringLiteral("ERRO 2 NA EXCLUSAO DA NOTA, CONTACTAR O SUPORTE\rChave ")) +
                           chaveTexto_);
    if (gemea_)
        b_.executaPreparada(QStringLiteral("DELETE FROM Notas WHERE ") + kOndeDocumento, chave(*gemea_));
    if (companheira_)
        for (const char* t : {"NOTAS3", "Notas"})
            b_.executaPreparada(QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(t)) + kOndeDocumento,
                                chave(*companheira_));
    marcoExclusao("cabecalho");
    // The caller's extra write joins this transaction: an exception from it keeps the document,
    // and a failed deletion leaves nothing of the write.
    if (!cancelamento_ && l_.GravacaoNaExclusao)
        l_.GravacaoNaExclusao(tr);
}

// Does without perguntas, so key and series are filled here. Only the order items and the
// processing links are gathered and locked before the write.
bool Exclusao::cancela()
{
    if (!n_.Active() || n_.IsEmpty())
        return false;
    registraTabelasFatura();
    k_ = {int(n("Filial").AsInteger()), int(n("Num_Nota").AsInteger()), int(n("Tipo_Nota").AsInteger()),
          int(n("Cod_Clifor").AsInteger()), n("DT_ENTRADA").AsDate()};
    chaveTexto_ = textoChaveNota(n_);
    numero_.serie = n("SERIE").AsString().trimmed();
    numero_.tipoNota = k_.tipoNota;
    numero_.serieFilial = DMFilial().TFilial[QStringLiteral("SerieNf")].AsString().trimmed();
    numero_.maoDeObra207 = contexto().FatModNf == 207 && k_.tipoNota == 8;
    // A missing transport document does not stop the cancel, as it would a deletion; there is just
    // nothing of it to remove.
    conhecimento_ = contexto().SubModoFaturamento == QLatin1String("CTR") &&
                    LeConhecimento(b_, k_.filial, k_.numNota, k_.dtEntrada).has_value();
    itens_ = leItens(k_);
    if (!pedidos(itens_) || !beneficiamento())
        return false;
    return grava();
}

bool Exclusao::executa()
{
    // Copied first, because perguntas clears the flag of the screen before the deletion is over.
    silenciosa_ = l_.ExclusaoSilenciosa;
    if (!n_.Active() || n_.IsEmpty())
        return false;
    registraTabelasFatura();
    if (!perguntas() || !duplicatas())
        return false;
    itens_ = leItens(k_);
    // The document's own orders come first and the companion's add to them. The first step that
    // returns false ends the deletion, and the destructor frees the locks of the steps before it.
    if (!pedidos(itens_) || !companheira() || !beneficiamento() || !ordensServico() || !gemea())
        return false;
    // The branch row for the number: refused, the counter stays and the
    // deletion goes on.
    return grava();
}

// Takes the branch row when a number goes back, then writes and commits. Returns false after a
// failure, with the transaction undone and the message already shown.
bool Exclusao::grava()
{
    Table& f = DMFilial().TFilial;
    // A counter the inclusion still holds goes back by its own cancel.
    if (cancelamento_ && f.State() == dsEdit)
        f.Cancel();
    if (!contadorDaExclusao(numero_).isEmpty() && f.Active() && f.State() != dsEdit) {
        // Free, its lock joins the chain; held, the wait and the question
        // come outside it.
        try {
            // With a chain open the edit takes its lock inside it. If it throws, travouFilial_
            // stays false and the waiting attempt below has its turn.
            if (cadeiaTravas_) {
                f.Edit();
                travouFilial_ = true;
            }
        } catch (const std::exception&) {
        }
        // Also reached when no chain is open, either because the engine does not need one or
        // because nothing had to be locked. The wait is bounded by EsperaNumeracaoMs; when it
        // fails, the removal goes on without the counter.
        if (!travouFilial_) {
            fechaCadeiaTravas();
            travouFilial_ = TravaRegistro(f, EsperaNumeracaoMs);
        }
    }
    // The header the screen holds in edit leaves its pending changes: the
    // row goes by key.
    if (n_.State() == dsEdit || n_.State() == dsInsert)
        n_.Cancel();

    try {
        Transacao tr(b_);
        escreve(tr);
        // Our locks go with the commit where the engine keeps them as rows.
        dialeto::liberaComACadeia(b_, dono_);
        tr.confirma();
        fechaCadeiaTravas();
    } catch (const ErroExclusao& e) {
        // The chain is undone before the branch row is refreshed; the other way round the refresh
        // could still read the counter posted by the failed write.
        cadeiaTravas_.reset();
        restauraFilial();
        dialogos().erro(e.mensagem);
        return false;
    } catch (const std::exception& e) {
        cadeiaTravas_.reset();
        restauraFilial();
        dialogos().erro(QStringLiteral("A nota fiscal não foi excluída; nada foi alterado.\r") + QString::fromUtf8(e.what()));
        return false;
    }
    travouFilial_ = false;
    marcoExclusao("confirmada");
    // Tells a deletion from a cancelled inclusion, for which it stays false although the document
    // is gone too.
    l_.NotaExcluida = !cancelamento_;
    if (!cancelamento_ && QList<int>{10, 121, 126}.contains(contexto().FatModNf))
        dialogos().informa(QStringLiteral("EXCLUSAO OK"));
    n_.Refresh();
    // A cancelled inclusion leaves the list's position to CabecalhoBotaoCancelarClick, which
    // restores it after showing the list again.
    if (!cancelamento_)
        l_.restauraPosicaoListaSalva();
    return true;
}

} // namespace

// The temporary object lives until the call has returned its result, so the locks are free again
// when the caller goes on.
bool excluiNotaCorrente(MovFaturaLogica& l) { return Exclusao(l).executa(); }

// Hands out a reference to one shared function object, which stays empty until someone assigns it;
// callers test it before the call.
std::function<void()>& cancelaCupomNota()
{
    static std::function<void()> f;
    return f;
}

bool cancelaInclusaoCorrente(MovFaturaLogica& l)
{
    Exclusao c(l, Remocao::Cancelamento);
    if (!c.cancela())
        return false;
    // The coupon is cancelled only after the removal is committed, and not for an inclusion that
    // had no items yet. The locks are still held at this point, until c goes out of scope.
    if (contexto().ModoFaturamento == QLatin1String("CUP") && c.itensRemovidos() > 0 && cancelaCupomNota())
        cancelaCupomNota()();
    return true;
}

} // namespace krav

namespace krav {

void MovFaturaLogica::BotaoExcluirClick()
{
    // The deletion puts the list on "Nota" itself: a position an earlier
    // action saved would only take the list to that action's row.
    PosicaoListaSalva.reset();
    // Set to false before the attempt, so that true afterwards means this very deletion went
    // through.
    NotaExcluida = false;
    excluiNotaCorrente(*this);
}

void MovFaturaLogica::CabecalhoBotaoCancelarClick()
{
    // Leaving is barred until SaidaPermitida is set again; the message asks for the note to be
    // saved instead.
    if (!SaidaPermitida) {
        dialogos().erro(QStringLiteral("A nota esta em modo ALTERAÇÃO e você promoveu alterações nos itens. Para sair grave a "
                                       "nota..."));
        return;
    }
    // A cancelled clone alteration does not delete the clone's origin.
    ClonagemEmAndamento = false;
    // Only an inclusion ("I") has a document to remove. If that removal fails or is refused, the
    // function returns below and the header stays open.
    if (ModoEdicaoNota != QLatin1String("I")) {
        // The header's and the transport document's pending changes go;
        // items saved meanwhile stay as saved.
        if (dm_.TNotas.State() == dsEdit)
            dm_.TNotas.Cancel();
        conhecimentoPendente().reset();
    } else if (!cancelaInclusaoCorrente(*this)) {
        return;
    }
    tela_.habilitaHistoricoEstoque(true);
    GravacaoEmAndamento = false;
    tela_.mostraSoLista();
    tela_.habilitaLista(true);
    restauraPosicaoListaSalva();
}

// Runs after a clone, on the list's cursor: it moves to the origin's row and then deletes it as
// the button would, with or without questions according to the installation's parameter.
void MovFaturaLogica::ExcluiNotaOrigemClonada()
{
    if (parametroTelaFatura(QStringLiteral("ExcluirNotaOrigemAposClonar"))) {
        ExclusaoSilenciosa = true;
        dialogos().avisa(QStringLiteral("A nota fiscal de origem será excluida automaticamente..."));
    } else {
        dialogos().avisa(QStringLiteral("Na tela a seguir, você será solicitado a excluir a nf de origem.\rCaso desejar "
                                        "excluir, clique em SIM ou YES !!!"));
    }
    ClonagemEmAndamento = false;
    const ChaveNota& c = ChaveNotaOrigemClonagem;
    Table& notas = dm_.TNotas;
    // The deletion works on the current row, so an origin that cannot be found must not reach it:
    // another invoice would be deleted instead.
    if (notas.Active() && notas.Locate(QStringLiteral("Filial;Num_Nota;Cod_Clifor;Dt_Entrada"),
                                       QVariantList{c.Filial, c.Num_Nota, c.Cod_Clifor, c.Dt_Entrada}))
        BotaoExcluirClick();
    // Needed when the origin was not found: no Exclusao was created then, and no destructor has
    // cleared the flag.
    ExclusaoSilenciosa = false;
}

} // namespace krav

namespace krav {

// Wraps the deletion of the origin as the depois step of a save. It captures nothing and works on
// the logic object handed to it when the step runs.
EtapaGravacao etapaExclusaoOrigemClonada()
{
    EtapaGravacao e;
    e.depois = [](MovFaturaLogica& l) { l.ExcluiNotaOrigemClonada(); };
    return e;
}

} // namespace krav
