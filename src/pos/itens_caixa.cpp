/*
 * Drives a till sale from the typed item to the finished document. FormKeyPress moves the focus,
 * checks product, price, stock and credit, and hands the quantity, split by deposit, to grava,
 * which writes the rows and registers them on the coupon in one transaction; NovoItemVenda then
 * prepares the next item. btnFinalizarClick reads the stored items back, writes discount shares
 * and totals in a first transaction, and records the remaining data in a second one after the
 * closing screen. The sale's key is settled at construction, while context, module cursors and
 * printer state are shared with other code.
 */
#include "pos/itens_caixa.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "core/arredondamento.h"
#include "invoicing/cupom/cupom_nota.h"
#include "invoicing/cupom/fechamento_cupom_nota.h"
#include "pos/cupom_itens_ecf.h"
#include "pos/cheque_presente.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/gravacao/totais_nota.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/gravacao/transporte_nota.h"
#include "invoicing/itens/preco_comissao.h"
#include "invoicing/mao_de_obra/mao_de_obra.h"
#include "invoicing/mao_de_obra/nota_mao_de_obra.h"
#include "pos/tef_troca.h"
#include "pos/variacao_caixa.h"
#include "data/dialeto.h"
#include "invoicing/beneficiamento/chave_nota_simples.h"
#include "services/registro.h"
#include "pos/impressora_fiscal.h"
#include "products/saldo_estoque.h"
#include "services/parametros.h"
#include "services/senhas.h"

#include <algorithm>
#include <cmath>
#include <QTime>
#include <stdexcept>

namespace krav {

namespace {

// Focus returns to this field after an item is recorded, so the next one can be typed at once.
const QString kReferencia = QStringLiteral("edReferencia");

/// A stop already shown to the operator (the printer refused the item).
struct ParadaItem {};

// Mostly tests the installation number. The lists {51, 132, 148, 177, 277} and the same with 222
// are written out at each use, so an installation that joins one of them has to be added at every
// place where the rule applies to it.
bool emLista(std::initializer_list<int> lista, int v) { return std::find(lista.begin(), lista.end(), v) != lista.end(); }

// Keeps one portion per deposit: a repeated deposit is added to its existing portion. With ten
// deposits already listed, a new one is dropped without a signal, so the caller has to compare the
// list before and after to know whether the quantity was taken.
void soma(std::vector<PorcaoDeposito>& p, int deposito, double q)
{
    // A zero or negative share would otherwise create an empty portion, and each portion becomes
    // an item row of its own in grava.
    if (q <= 0)
        return;
    for (PorcaoDeposito& x : p)
        if (x.deposito == deposito) {
            x.quantidade += q;
            return;
        }
    if (p.size() < 10)
        p.push_back({deposito, q});
}

} // namespace

// Splits a scale label into product and amount: the digit 2, four digits of product code, then up
// to seven digits of cents. "2012300015997" gives code 123 and 15.99; the last character is not
// read.
std::optional<EtiquetaBalanca> LeEtiquetaBalanca(const QString& referencia)
{
    // More than five characters are needed so that at least one digit of the amount follows the
    // code.
    if (referencia.size() <= 5 || !referencia.startsWith(QLatin1Char('2')))
        return std::nullopt;
    bool okCodigo = false, okValor = false;
    const int codigo = referencia.mid(1, 4).toInt(&okCodigo);
    const qint64 centavos = referencia.mid(5, 7).toLongLong(&okValor);
    if (!okCodigo || !okValor)
        return std::nullopt;
    return EtiquetaBalanca{codigo, Moeda::deDouble(double(centavos) / 100)};
}

// Reads colour and size from the end of the code. In "12345678012034" the colour is "012" and the
// size "034"; the product itself is the first eight characters, which FormKeyPress cuts out.
std::optional<CorTamanho> LeCorTamanho(const QString& referencia)
{
    // Eight characters of product, three of colour and three of size make the minimum of 14.
    const int n = int(referencia.size());
    if (n < 14)
        return std::nullopt;
    return CorTamanho{referencia.mid(n - 6, 3), referencia.right(3)};
}

// Joins the due dates and amounts of all instalments into a single line, in the order
// ParcelasCupom returns them. A sale without instalments gives an empty string.
QString MontaLinhaVencto(Banco& b, int numero, int cliente, const QDate& entrada)
{
    const Contexto& ctx = contexto();
    QString linha;
    for (const ParcelaCupom& p : ParcelasCupom(b, ctx.FilialAtual, ctx.SistemaDuplicata, cliente, numero, entrada))
        linha += p.vencimento.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  ") +
                 TextoDecimal(p.valor, 7, 2) + QStringLiteral("   ");
    return linha;
}

// Gathers what the closing screen shows and prints. The document's type and entry date are looked
// up first, because the coupon data, the instalment line and the status query all depend on them.
FechamentoCaixa LeFechamentoCaixa(Banco& b, int numero, int cliente, const EstadoVendaCaixa& estado)
{
    const Contexto& ctx = contexto();
    DocumentoCupom d;
    d.filial = ctx.FilialAtual;
    d.numNota = numero;
    d.codClifor = cliente;
    d.sistemaDuplicata = ctx.SistemaDuplicata;
    // The date doubles as the "found" mark: rows come by ascending type and the first one with a
    // valid entry date is kept, later ones being ignored.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Tipo_Nota, DT_ENTRADA FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Cod_Clifor = ? "
                                  "ORDER BY Tipo_Nota"),
                   {d.filial, numero, cliente}, [&](const LinhaConsulta& l) {
                       if (!d.dtEntrada.isValid()) {
                           d.tipoNota = int(l.inteiro(0));
                           d.dtEntrada = l.data(1);
                       }
                   });
    FechamentoCaixa f;
    // This assignment replaces the whole coupon structure, so the fields set one by one below have
    // to come after it.
    f.cupom = LeFechamentoCupom(b, d);
    f.cupom.fatModNf = ctx.FatModNf;
    f.cupom.valorNota = f.cupom.vlrNota;
    f.cupom.textoParcelas = MontaLinhaVencto(b, numero, cliente, d.dtEntrada);
    f.cupom.dataHoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    ConsultaLinhas(b, QStringLiteral("SELECT DDDFone1, Telefone1 FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                   {d.filial, cliente}, [&](const LinhaConsulta& l) {
                       f.fone = l.texto(0).trimmed() + QLatin1Char(' ') + l.texto(1).trimmed();
                   });
    f.imprimeEspelho = estado.ImprimirEspelhoCupom;
    f.statusCup = b.escalar(QStringLiteral("SELECT StatusCUP FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                           "Cod_Clifor = ?"),
                            {d.filial, numero, d.tipoNota, cliente})
                      .toString()
                      .trimmed();
    f.diferencaTef = DiferencaTef();
    f.viaTs = ctx.ImpressaoViaTs;
    f.handleSweda = ctx.HandlePortaSweda;
    return f;
}

// Brings the operator's answers from the closing screen back into the data read by
// LeFechamentoCaixa. The amounts are always taken over, the payment form and the customer only
// when they were given.
void AplicaFechamentoCaixa(FechamentoCaixa& f, const ResultadoFechamentoCaixa& r)
{
    // A negative position means no form was chosen, and the earlier form and position stay.
    if (r.posicaoForma >= 0) {
        f.forma = r.textoForma;
        f.posicaoForma = r.posicaoForma;
    }
    f.valorRecebido = r.valorRecebido;
    f.valorValeDinheiro = r.valorValeDinheiro;
    f.valorTicketVenda = r.valorTicketVenda;
    // An empty block keeps the recipient read from the client's record. Once the block has
    // anything in it, all the fields below are replaced, and a name absent from the block blanks
    // its field.
    if (r.clienteBloco.isEmpty())
        return;
    auto v = [&](const char* nome, QString& destino) {
        destino = r.clienteBloco.value(QString::fromLatin1(nome)).toString().trimmed();
    };
    DestinatarioCupom& d = f.cupom.destinatario;
    v("Nome", d.nome);
    v("Cgc", d.cgc);
    v("Insc_Est", d.inscEst);
    v("Endereco", d.endereco);
    v("Numero", d.numero);
    v("Cep", d.cep);
    v("Bairro", d.bairro);
    v("Cidade", d.cidade);
    v("Estado", d.estado);
    v("Telefone", f.fone);
}

// Allocates a sale to the deposits of past entries, oldest remaining stock first. The list comes
// newest first, so the walk back finds the entry where the present balance begins. Entries of 10
// (deposit 1), 20 (deposit 2) and 30 (deposit 3) with a balance of 25 mean 10 left from the first
// and 15 from the second; a sale of 18 takes 15 from deposit 2 and 3 from deposit 1.
std::vector<PorcaoDeposito> PorcoesPorDeposito(const std::vector<EntradaDeposito>& entradas, double saldo,
                                               double quantidade, int depositoLinha)
{
    std::vector<PorcaoDeposito> p;
    double falta = quantidade;
    if (!entradas.empty() && saldo > 0) {
        // The entry that covers what remains of the balance, from the newest.
        double resto = saldo;
        // The loop stops at the last entry at the latest, so k is always a valid index, even when
        // the balance is larger than all entries together.
        size_t k = 0;
        for (; k + 1 < entradas.size() && entradas[k].quantidade < resto; ++k)
            resto -= entradas[k].quantidade;
        // Three limits apply: what is left of the balance in this entry, the entry's own size, and
        // the quantity sold. The entry's size matters when the walk ended at the oldest entry with
        // balance to spare.
        const double primeira = std::min({resto, entradas[k].quantidade, falta});
        soma(p, entradas[k].deposito, primeira);
        falta -= primeira;
        // Goes from the partly used entry towards the newest one; those entries are still whole,
        // so only their size and the missing quantity limit the share.
        for (size_t i = k; i-- > 0 && falta > 0;) {
            const double q = std::min(entradas[i].quantidade, falta);
            const size_t antes = p.size();
            soma(p, entradas[i].deposito, q);
            // A deposit beyond the tenth takes nothing: its share stays to allocate.
            if (p.size() == antes && std::none_of(p.begin(), p.end(), [&](auto& x) { return x.deposito == entradas[i].deposito; }))
                continue;
            falta -= q;
        }
    }
    // What the entries could not cover goes to the line's own deposit, or to the last portion when
    // ten deposits are already listed, so the portions add up to the quantity sold. With no
    // entries or no balance, a sale of 5 becomes one portion of 5. The small tolerance keeps a
    // rounding residue of the subtractions from becoming a portion.
    if (falta > 1e-9) {
        auto it = std::find_if(p.begin(), p.end(), [&](auto& x) { return x.deposito == depositoLinha; });
        if (it != p.end())
            it->quantidade += falta;
        else if (p.size() < 10)
            p.push_back({depositoLinha, falta});
        else
            p.back().quantidade += falta;
    }
    return p;
}

// Binds the object to one existing sale and fills in the default dialogs and services. The hooks
// not set here, such as cancelaVenda, fechaCupom and imprimeTef, are tested before each use and
// may stay empty.
ItensFrenteCaixa::ItensFrenteCaixa(TelaItensCaixa& tela, EstadoVendaCaixa& estado, int numero, int cliente)
    : tela_(tela), estado_(estado), numero_(numero), cliente_(cliente), entrada_(QDate::currentDate())
{
    Banco& b = bancoEmpresa();
    // The tables an item and the finish read, which a new company may not
    // have created yet.
    for (const char* t : {"Notai", "NOTAI3", "NOTAS3", "Estproma", "Aliqbase", "DEPOSITO", "Sldpr", "Natuoper", "HISTEST",
                          "Duplicat"})
        b.garanteTabela(QString::fromLatin1(t));
    // The caller knows only number and client. The lowest type found completes the key, and 1
    // stands in when no header or no type is there.
    tipoNota_ = b.escalar(QStringLiteral("SELECT Tipo_Nota FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Cod_Clifor = ? "
                                         "ORDER BY Tipo_Nota"),
                          {contexto().FilialAtual, numero_, cliente_})
                    .toInt();
    if (tipoNota_ == 0)
        tipoNota_ = 1;
    // The entry date is more than information: it gives the month of the stock balance, decides
    // whether the dated price list applies, and is part of the header's key in the finish. Today's
    // date remains when the header has none.
    const QVariant data = b.escalar(QStringLiteral("SELECT DT_ENTRADA FROM Notas WHERE Filial = ? AND Num_Nota = ? AND "
                                                   "Tipo_Nota = ? AND Cod_Clifor = ?"),
                                    {contexto().FilialAtual, numero_, tipoNota_, cliente_});
    if (data.isValid() && !data.isNull())
        entrada_ = data.toDate();

    informaVariacao = [](const Moeda& base, const Moeda& anterior) { return MostraVariacaoVenda(base, anterior); };
    // An empty result means the labour dialog was not accepted; the finish then goes on without a
    // labour line.
    maoDeObra = []() -> std::optional<MaoDeObraCaixa> {
        LinhaMaoDeObra linha(produtoMaoDeObraDoBanco());
        if (!linha.mostra())
            return std::nullopt;
        return MaoDeObraCaixa{linha.TotalLinha, linha.codReduz().trimmed().toInt(), linha.descricao()};
    };
    transporte = [numero](DadosTransporte& d) {
        return dialogosNota().mostraTransporte(d, contexto().FatModNf, false, QString::number(numero),
                                               TransportadorasLista(bancoEmpresa()));
    };
    emiteBoletos = [](const QVariantMap& valores) { AbreTelaRegistrada(QStringLiteral("TfoEmiteBoleto"), valores); };
    desfazTef = [] { return OperacaoNcnTef(); };
    // Left empty when no print service is registered, which makes the finish skip both the
    // question and the printing. The lambda keeps a pointer to this object to read tipoNota_, so
    // it is valid only as long as the object stays in place.
    if (servicosGravacaoNota().ImprimeNotaFiscal)
        imprimeNota = [numero, cliente, this] {
            // The dispatcher prints the movement module's current header.
            Table& n = DMMovPed().TNotas;
            // A cursor that was already open may hold the header as it was before the finish wrote
            // its totals, hence the refresh.
            if (!n.Active())
                n.Open();
            n.Refresh();
            // Nothing is printed when the header is not found, because the service would print
            // whichever record the cursor is on.
            if (n.Locate(QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor"),
                         QVariantList{contexto().FilialAtual, tipoNota_, numero, cliente}))
                servicosGravacaoNota().ImprimeNotaFiscal();
        };
}

// The hook takes precedence over the standard password check, so a caller can answer for the
// operator.
bool ItensFrenteCaixa::senha(int codigo) { return autorizaSenha ? autorizaSenha(codigo) : AutorizaSenhaFuncao(codigo); }

// Returns false so that a check in FormKeyPress can show its message and leave in one statement.
// The focus stays where it was, unlike the refusals that call foca.
bool ItensFrenteCaixa::para(const QString& mensagem)
{
    dialogos().mostra(mensagem);
    return false;
}

// Prepares an empty item with the next number and the most likely deposit, then refreshes the
// total. It runs after each recorded item, and reads everything from the stored rows, so portions
// that took several numbers are already accounted for.
void ItensFrenteCaixa::NovoItemVenda()
{
    Contexto& ctx = contexto();
    Banco& b = bancoEmpresa();
    const QVariantList chave{ctx.FilialAtual, numero_, tipoNota_, cliente_};
    const QString onde = QStringLiteral(" FROM Notai WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ?");
    const int contados = b.escalar(QStringLiteral("SELECT COUNT(*)") + onde +
                                       QStringLiteral(" AND COALESCE(Bt_Icms, 0) + COALESCE(Bi_Icms, 0) + COALESCE(Bo_Icms, 0) <> 0"),
                                   chave)
                             .toInt();
    // A sale without items gives a null maximum, read as 0, so numbering starts at 1.
    const int ultimo = b.escalar(QStringLiteral("SELECT MAX(Num_Item)") + onde, chave).toInt();
    // The deposit of the last item is proposed again; failing that, the branch's own, and finally
    // 1.
    int deposito = b.escalar(QStringLiteral("SELECT Cod_Deposi") + onde + QStringLiteral(" ORDER BY Num_Item DESC"), chave).toInt();
    if (deposito == 0) {
        deposito = int(DMFilial().TFilial[QStringLiteral("Cod_Deposi")].AsInteger());
        if (deposito == 0)
            deposito = 1;
    }
    // In these installations the colour in the product code takes the place of the deposit later
    // on, in FormKeyPress.
    if (emLista({51, 132, 148, 177, 277}, ctx.FatModNf))
        deposito = 1;
    maxItens_ = ctx.ModoFaturamento == QLatin1String("CUP") ? 999
                                                            : std::max(1, int(DMFilial().TFilial[QStringLiteral("FatQtItNf")].AsInteger()));
    if (contados + 1 >= maxItens_ && ctx.ModoFaturamento != QLatin1String("CUP")) {
        // Leaving here keeps the previous item_ and the displayed total untouched.
        dialogos().informa(QStringLiteral("Itens da Nota Fiscal completo"));
        return;
    }
    item_ = ItemVendaCaixa{};
    item_.numItem = ultimo + 1;
    item_.deposito = deposito;
    totaliza();
}

// Adds the three ICMS bases, whose sum is an item's value, to IPI and ICMS substitution. A sale
// without items gives a null sum, which becomes zero. The result also serves as the base of the
// variation dialog in the finish.
void ItensFrenteCaixa::totaliza()
{
    totalGeral_ = Moeda::deDouble(
        bancoEmpresa()
            .escalar(QStringLiteral("SELECT SUM(COALESCE(Bt_Icms, 0) + COALESCE(Bi_Icms, 0) + COALESCE(Bo_Icms, 0) + "
                                    "COALESCE(Vlr_Ipi, 0) + COALESCE(Vlr_IcmSub, 0)) FROM Notai WHERE Filial = ? AND Num_Nota = ? "
                                    "AND Tipo_Nota = ? AND Cod_Clifor = ?"),
                     {contexto().FilialAtual, numero_, tipoNota_, cliente_})
            .toDouble());
    tela_.mostraItem(item_, totalGeral_);
}

// Handles the confirming key for the whole entry form and returns true only when an item was
// recorded. In the quantity, discount and price fields it merely moves the focus on; from any
// other field it runs all the checks. The product, price and quantity tests come before the stock
// and credit tests, which need their results.
bool ItensFrenteCaixa::FormKeyPress()
{
    Contexto& ctx = contexto();
    const int inst = ctx.FatModNf;
    const QString foco = tela_.campoComFoco();
    if (foco == QLatin1String("edQuantidade")) {
        tela_.foca(QStringLiteral("edDesconto"));
        return false;
    }
    if (foco == QLatin1String("edDesconto")) {
        tela_.foca(kReferencia);
        return false;
    }
    // Installation 150 does not leave the price field for the quantity: there the key goes
    // straight on to recording the item.
    if (foco == QLatin1String("edPreco") && inst != 150) {
        tela_.foca(QStringLiteral("edQuantidade"));
        return false;
    }
    Banco& b = bancoEmpresa();
    Table& fil = DMFilial().TFilial;
    auto filial = [&](const char* campo) { return fil[QString::fromLatin1(campo)].AsString(); };

    // 1: the scale installations price the row from the reference field.
    const QString ref = item_.referencia.trimmed();
    // List prices replace the typed price only when the key came from the reference field, so a
    // price edited afterwards in another field is kept.
    const bool precoPelaReferencia = (inst == 150 || inst == 154) && foco == kReferencia;
    if (precoPelaReferencia && ref.isEmpty()) {
        dialogos().mostra(QStringLiteral("Referencia em branco"));
        tela_.foca(kReferencia);
        return false;
    }
    // Outside these two installations a code that begins with 2 is an ordinary code and must not
    // be cut up as a label.
    const std::optional<EtiquetaBalanca> etiqueta =
        inst == 150 || inst == 154 ? LeEtiquetaBalanca(ref) : std::optional<EtiquetaBalanca>();

    // 4-5: the product and the price in use.
    Table produtos(QStringLiteral("Estproma"), &b);
    bool achou = false;
    if (!ref.isEmpty()) {
        // Cleared before the search, so a refusal on the way out cannot leave the previous product
        // marked as ready.
        itemPronto_ = false;
        const bool cores = emLista({51, 132, 148, 177, 222, 277}, inst);
        // A blank setting counts as "C", search by numeric code; "R" searches by the reference
        // text.
        const QString modo = filial("FatCodRefe").left(1).isEmpty() ? QStringLiteral("C") : filial("FatCodRefe").left(1);
        if (!cores && modo == QLatin1String("R")) {
            produtos.SetIndexName(QStringLiteral("Referencia do produto"));
            produtos.Open();
            achou = produtos.FindKey({ctx.FilialAtual, ref});
        } else {
            bool ok = false;
            // Codes that carry colour and size hold the product in the first eight characters.
            // Text that is not a number leaves ok false, and the product is reported as not found.
            qint64 codigo = (cores ? ref.left(8) : ref).toLongLong(&ok);
            // The label's four digits replace the whole reference as the code. In installation 154
            // the label only yields the quantity, and the product is still sought by the full
            // reference.
            if (inst == 150 && etiqueta)
                codigo = etiqueta->codigo, ok = true;
            produtos.Open();
            achou = ok && produtos.FindKey({ctx.FilialAtual, codigo});
        }
        if (achou) {
            // Only seller 15 may sell products whose name begins with these 15 characters in
            // installation 51. The seller is read from the sale's header, and only when the name
            // matches.
            if (inst == 51 && produtos[QStringLiteral("Nome1")].AsString().left(15).toUpper() == QLatin1String("CHEQUE PRESENTE") &&
                b.escalar(QStringLiteral("SELECT Cod_Vend1 FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                         "Cod_Clifor = ?"),
                          {ctx.FilialAtual, numero_, tipoNota_, cliente_})
                        .toInt() != 15)
                return para(QStringLiteral("Este vendedor não pode vender Cheque Presente."));
            // The other steps treat a zero conversion as 1; in installation 7 it stops the item
            // instead.
            if (inst == 7 && produtos[QStringLiteral("Conversao")].AsFloat() == 0)
                return para(QStringLiteral("Produto com conversão zerada."));
            itemPronto_ = true;
        }
    }
    if (!achou) {
        // No product in view: nothing to check against.
        if (!ref.isEmpty())
            dialogos().mostra(QStringLiteral("Produto não encontrado"));
        tela_.foca(kReferencia);
        return false;
    }
    // 6-7: the colour and size a colour-list code carries.
    int deposito = item_.deposito;
    QString tamanho = item_.tamanho;
    if (emLista({51, 132, 148, 177, 222, 277}, inst)) {
        const std::optional<CorTamanho> ct = LeCorTamanho(ref);
        if (!ct)
            return para(QStringLiteral("Código do produto é inválido !"));
        // Both tables are looked up just below and have to exist before the first query, or it
        // would fail instead of reporting an unknown colour or size.
        for (const char* t : {"Cores", "Tamanhos"})
            b.garanteTabela(QString::fromLatin1(t));
        // Installation 222 skips this lookup, yet its colour still becomes the deposit.
        if (inst != 222 && !b.escalar(QStringLiteral("SELECT 1 FROM Cores WHERE Codigo = ?"), {ct->cor.toInt()}).isValid())
            return para(QStringLiteral("Cor não cadastrada !"));
        if (!b.escalar(QStringLiteral("SELECT 1 FROM Tamanhos WHERE Codigo = ?"), {ct->tamanho.toInt()}).isValid())
            return para(QStringLiteral("Tamanho não cadastrado !"));
        // Each colour is stocked as a deposit of its own: colour "012" is read and written as
        // deposit 12. The size stays text and keeps its leading zeros.
        deposito = ct->cor.toInt();
        tamanho = ct->tamanho;
    }

    // 1, 2 and 4: the price in use by installation.
    const double lista1 = produtos[QStringLiteral("Lista1")].AsFloat();
    const QDate dataL5 = produtos[QStringLiteral("DATA_L5")].AsDate();
    // The fifth list applies up to and including its date, measured against the sale's entry date
    // rather than today.
    const bool vigeLista5 = dataL5.isValid() && entrada_ <= dataL5;
    const bool consumidor = cliente_ == 30000 || cliente_ == 30002 || cliente_ == 30003;
    double preco = item_.preco;
    double quantidade = item_.quantidade;
    // Price chosen for a reference entry: Lista1 to begin with; in installation 150 the dated
    // LISTA5 for the three consumer clients, and for other clients their own price when Precocli
    // has one.
    if (precoPelaReferencia) {
        preco = lista1;
        if (inst == 150 && consumidor && vigeLista5) {
            preco = produtos[QStringLiteral("LISTA5")].AsFloat();
        } else if (inst == 150 && !consumidor) {
            b.garanteTabela(QStringLiteral("Precocli"));
            const QVariant doCliente = b.escalar(QStringLiteral("SELECT PRECO FROM Precocli WHERE Filial = ? AND Cod_Clifor = ? AND "
                                                                "Cod_Reduz = ? ORDER BY Formula"),
                                                 {ctx.FilialAtual, cliente_, produtos[QStringLiteral("Cod_Reduz")].AsInteger()});
            if (doCliente.isValid())
                preco = doCliente.toDouble();
        }
        // The weight comes from the amount printed on the label: 12.50 at a Lista1 of 25.00 gives
        // 0.500. The divisor is Lista1 and not the price in use, so a client's own price changes
        // the amount charged but not the weight.
        if (etiqueta && lista1 != 0)
            quantidade = ArredondaAbnt(3, etiqueta->valor.paraDouble() / lista1);
    }
    // Here a list still in force overrides even a typed price.
    if (inst == 177 && vigeLista5)
        preco = produtos[QStringLiteral("LISTA5")].AsFloat();
    // A price still at zero falls back to the list. This covers products entered without a typed
    // price and also a client price stored as zero.
    if (preco == 0)
        preco = (inst == 150 && consumidor && vigeLista5) ? produtos[QStringLiteral("LISTA5")].AsFloat() : lista1;

    // A service-order line without quantity: the operator gives it here,
    // before the checks would refuse it.
    if (pedeQuantidadeZerada && quantidade == 0) {
        const std::optional<QString> q = dialogos().entrada(
            QStringLiteral("Quantidade Zerada:"), QStringLiteral("Item %1 sem quantidade. Favor informar.").arg(item_.numItem), QString(), false);
        // The answer is kept in item_ too, so it survives a later refusal. Cancelling the
        // question, or typing something that is not a number, leaves zero, which the check below
        // refuses.
        if (q)
            quantidade = item_.quantidade = LeNumero(q->trimmed()).value_or(0);
    }
    // 8-9.
    if (preco <= 0) {
        dialogos().mostra(QStringLiteral("Produto sem Preco "));
        itemPronto_ = false;
    }
    if (Moeda::deDouble(quantidade) <= Moeda()) {
        dialogos().mostra(QStringLiteral("Quantidade inválida "));
        itemPronto_ = false;
    }
    // Products sold by amount: the typed quantity is money (50), or the
    // price is the whole (154).
    const QString nivel1 = produtos[QStringLiteral("Nivel1")].AsString().trimmed();
    // With 30.00 typed at a price of 4.00, the quantity becomes 7.5000. It has to follow the price
    // checks, since the price is the divisor.
    if (inst == 50 && nivel1 == QLatin1String("01") && preco > 0)
        quantidade = ArredondaAbnt(4, quantidade / preco);
    // An amount of 30.00 for a quantity of 4 gives a unit price of 7.50.
    if (inst == 154 && nivel1 == QLatin1String("10") && quantidade != 0)
        preco = ArredondaAbnt(2, preco / quantidade);
    // Tested again because the conversion from money can round down to nothing: 0.01 at a price of
    // 500.00 is 0.00002, which is zero at four places.
    if (quantidade == 0) {
        dialogos().mostra(QStringLiteral("Produto sem Quantidade "));
        itemPronto_ = false;
    }
    if (!itemPronto_) {
        tela_.foca(kReferencia);
        return false;
    }

    // 10: stock.
    const int codigo = int(produtos[QStringLiteral("Cod_Reduz")].AsInteger());
    const QString anoMes = entrada_.toString(QStringLiteral("yyyyMM"));
    Table sldpr(QStringLiteral("Sldpr"), &b);
    // The balance is recalculated first, unless the parameter turns this off; in that case the
    // check below uses the balance as it was last stored.
    if (!LeParametroBooleano(b, ctx.FilialAtualTexto, QStringLiteral("NaoAtualizaSaldoDuranteMovimento")))
        AtualizaSaldoEstoque(anoMes, codigo, tamanho, deposito, sldpr, DMMovPed().TNotai, produtos, false);
    const Moeda saldo = SaldoEstoque(sldpr, anoMes, codigo, tamanho, deposito);
    // Balances are kept in stock units, so the quantity is multiplied before it is compared: 2
    // boxes with a conversion of 12 need a balance of 24. Zero counts as 1.
    const double conversao = produtos[QStringLiteral("Conversao")].AsFloat() == 0 ? 1 : produtos[QStringLiteral("Conversao")].AsFloat();
    const bool dp = filial("TipoTribut").trimmed() == QLatin1String("DP");
    const int natureza =
        b.escalar(QStringLiteral("SELECT Nat_Oper FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ?"),
                  {ctx.FilialAtual, numero_, tipoNota_, cliente_})
            .toInt();
    // The balance blocks only natures above 5000, and only where the branch blocks negative stock
    // or works with the "DP" type. Installation 51 has no way past it; elsewhere password 127 lets
    // the sale continue.
    if (natureza > 5000 && (filial("BloqSldNeg") == QLatin1String("S") || dp) &&
        Moeda::deDouble(quantidade * conversao) > saldo) {
        dialogos().mostra(QStringLiteral("Saldo Insuficiente no Estoque %1").arg(saldo.paraDouble(), 12, 'f', 2));
        if (inst == 51) {
            item_.preco = 0;
            tela_.foca(QStringLiteral("edQuantidade"));
            return false;
        }
        if (!senha(127)) {
            tela_.foca(QStringLiteral("edQuantidade"));
            return false;
        }
    }

    // 11: discount and running total.
    const QString tipoDesc = filial("TipoDescIt");
    // "V" takes the typed discount as an amount and "P" as a percentage; any other setting ignores
    // it. With "P", 2 units at 10.00 and a discount of 5 give 1.00 off.
    const double desconto = tipoDesc == QLatin1String("V")   ? item_.desconto
                            : tipoDesc == QLatin1String("P") ? quantidade * preco * item_.desconto / 100
                                                             : 0;
    // Added before the credit check, which has to count the current item as part of the sale.
    estado_.TotalVendaItens += Moeda::deDouble(quantidade * preco - desconto);
    // Set again for each item, so the test after the credit check reflects this item's answer and
    // not an earlier refusal.
    estadoEcf().OperacaoLiberada = true;

    // 12: credit.
    const QString modo = ctx.ModoFaturamento;
    // A nature may have several rows, one per complement; the first one decides.
    const bool geraDupl = b.escalar(QStringLiteral("SELECT GERA_DUPL FROM Natuoper WHERE Cod_NatOpe = ? ORDER BY COMPLNATOP"),
                                    {natureza})
                              .toString() == QLatin1String("S");
    // Credit matters only when the sale will create receivables for an identified client: the
    // "PED" and "DIF" modes, consumer sales and natures that generate no duplicates skip the
    // check.
    if (modo != QLatin1String("PED") && modo != QLatin1String("DIF") && geraDupl && !estado_.VendaConsumidor &&
        filial("FatLimCred") == QLatin1String("S")) {
        const Moeda limite = Moeda::deDouble(
            b.escalar(QStringLiteral("SELECT LimitCred FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {ctx.FilialAtual, cliente_})
                .toDouble());
        // With a limit of 1000.00, an open balance of 950.00 and 60.00 in this sale, the total of
        // 1010.00 calls for the password. Reaching the limit exactly is accepted.
        if (limite < estado_.SaldoAbertoVenda + estado_.TotalVendaItens && inst != 51) {
            // In these installations the password is asked only while CreditoPendente is set, and
            // a correct one clears it, so the following items pass without asking again. Elsewhere
            // each item above the limit asks anew.
            const bool pendente = emLista({148, 132, 177, 277}, inst);
            if (!pendente || estado_.CreditoPendente) {
                dialogos().mostra(QStringLiteral("SALDO EM ABERTO MAIOR QUE CREDITO"));
                ctx.TabelaLogSenha = QStringLiteral("CLIFOR");
                ctx.RegistroLogSenha = QStringLiteral("Cliente: %1").arg(cliente_);
                if (senha(13))
                    estado_.CreditoPendente = pendente ? false : estado_.CreditoPendente;
                else
                    estadoEcf().OperacaoLiberada = false;
            }
        }
        if (!estadoEcf().OperacaoLiberada) {
            tela_.foca(kReferencia);
            return false;
        }
    }

    // 13: the portions, built before anything is written.
    std::vector<PorcaoDeposito> porcoes;
    // Without the "DP" type the item stays whole, in the deposit proposed or given by the colour.
    if (!dp) {
        porcoes.push_back({deposito, quantidade});
    } else {
        std::vector<EntradaDeposito> entradas;
        // Newest first is the order PorcoesPorDeposito relies on; with another order it would take
        // the remaining stock from the wrong entries. Rows with Parametro below 51 serve as the
        // entries.
        ConsultaLinhas(b,
                       QStringLiteral("SELECT Cod_Deposi, Quantidade FROM Notai WHERE Filial = ? AND Cod_Reduz = ? AND "
                                      "Parametro < 51 ORDER BY DT_ENTRADA DESC, Num_Nota DESC, Num_Item DESC"),
                       {ctx.FilialAtual, codigo},
                       [&](const LinhaConsulta& l) { entradas.push_back({int(l.inteiro(0)), l.real(1)}); });
        porcoes = PorcoesPorDeposito(entradas, saldo.paraDouble(), quantidade, deposito);
    }
    // grava reads the size from item_, so it has to be stored before the call.
    item_.tamanho = tamanho;
    // A gift cheque is numbered before the item's transaction.
    chequeVendido_.reset();
    bool controlado = false;
    QString nivel2;
    // Comparing ProdutoControlado with a bound true inside the query turns the column into 0 or 1,
    // independent of how the database stores a boolean.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT Nivel2, CASE WHEN ProdutoControlado = ? THEN 1 ELSE 0 END FROM Estproma WHERE Filial = ? "
                                  "AND Cod_Reduz = ?"),
                   {true, ctx.FilialAtual, codigo}, [&](const LinhaConsulta& l) {
                       nivel2 = l.texto(0).trimmed();
                       controlado = l.inteiro(1) == 1;
                   });
    // The cheque's value is the line's total less its discount, rounded to cents. The number
    // travels to grava in chequeVendido_ and is cleared on both ways out, so it cannot stick to
    // the next item.
    if (inst == 51 && nivel2 == QLatin1String("999") && compraChequePresente)
        chequeVendido_ = compraChequePresente(ArredondaAbnt(2, Moeda::deDouble(preco * quantidade - desconto)));
    const int numItem = item_.numItem;
    if (!grava(porcoes, codigo, preco, desconto, quantidade)) {
        chequeVendido_.reset();
        tela_.foca(kReferencia);
        return false;
    }
    chequeVendido_.reset();
    // Asked only after the commit, when the rows exist. For an item split by deposit, this is the
    // number of its first row.
    if (controlado && dadosControlado)
        dadosControlado(numItem);
    NovoItemVenda();
    tela_.foca(kReferencia);
    return true;
}

// Writes one Notai row and its companion for each portion, all in a single transaction that also
// covers the balances. It works on the module's shared cursors, since the tax, cost and printer
// routines are called without arguments. False means nothing was kept; the reason has been shown
// either here or by the printer step.
bool ItensFrenteCaixa::grava(const std::vector<PorcaoDeposito>& porcoes, int codigo, double precoUso, double descontoValor,
                             double quantidade)
{
    Contexto& ctx = contexto();
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("HISTEST"));
    TDMMovPed& dm = DMMovPed();
    Table& notas = dm.TNotas;
    Table& itens = dm.TNotai;
    Table& ext = dm.TNotai_3;
    Table& prod = dm.TEstProma;
    const QVariantList chave{ctx.FilialAtual, tipoNota_, numero_, cliente_};
    try {
        if (!notas.Active())
            notas.Open();
        // Places the shared header cursor on this sale. The key, the dates and the nature of each
        // row are copied from it, so another record here would send the item to another sale.
        if (!notas.Locate(QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor"), chave))
            throw std::runtime_error("Venda não encontrada");
        if (!dm.TClifor.Active())
            dm.TClifor.Open();
        dm.TClifor.Locate(QStringLiteral("Filial;Cod_Clifor"), QVariantList{ctx.FilialAtual, cliente_});
        if (!prod.Active())
            prod.Open();
        const int parametro =
            b.escalar(QStringLiteral("SELECT Param_Hist FROM HISTEST WHERE Est_Hist = ?"), {notas[QStringLiteral("Est_Hist")].Value()})
                .toInt();
        const bool cup = ctx.ModoFaturamento == QLatin1String("CUP");
        // The till's own item calls, also for the cancel of what the
        // printer took (which runs as the guard below goes).
        struct ItemDoCaixa {
            // The flag is set by the constructor and cleared by the destructor, so it also falls
            // back when an exception leaves the block.
            ItemDoCaixa() { RegistroDoCaixa() = true; }
            ~ItemDoCaixa() { RegistroDoCaixa() = false; }
        } itemDoCaixa;
        // What the printer took of the item is cancelled there unless the
        // item's rows are committed.
        ItemNaImpressora naImpressora(cup);
        Transacao tr(b);
        std::vector<ChaveSaldo> saldos;
        int numItem = item_.numItem;
        for (const PorcaoDeposito& p : porcoes) {
            // The product is found again for each portion, so that every row starts with the
            // shared cursor on the right record, wherever the previous round left it.
            if (!prod.FindKey({ctx.FilialAtual, codigo}))
                throw std::runtime_error("Produto não encontrado");
            if (!itens.Active())
                itens.Open();
            itens.Append();
            auto i = [&](const char* n) -> Field& { return itens.FieldByName(QString::fromLatin1(n)); };
            for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Nat_Oper"})
                i(k).SetValue(notas.FieldByName(QString::fromLatin1(k)).Value());
            i("ComplNatOp").SetValue(notas.FieldByName(QStringLiteral("COMPLNATOP")).Value());
            // Each portion takes a number of its own: item 5 split over three deposits becomes
            // rows 5, 6 and 7, and NovoItemVenda continues at 8.
            i("Num_Item").SetAsInteger(numItem++);
            i("Parametro").SetAsInteger(parametro);
            i("Ano_Mes").SetAsString(entrada_.toString(QStringLiteral("yyyyMM")));
            i("Cod_Reduz").SetAsInteger(codigo);
            i("Cod_Deposi").SetAsInteger(p.deposito);
            // Still the quantity as sold, because taxes, cost and coupon are worked out on it. The
            // conversion to stock units waits until just before the row is posted.
            i("Quantidade").SetAsFloat(p.quantidade);
            i("Tamanho").SetAsString(item_.tamanho);
            // A description typed for the item wins over the product's name.
            i("Descr_Prod").SetAsString(item_.descricao.trimmed().isEmpty() ? prod[QStringLiteral("Nome1")].AsString()
                                                                            : item_.descricao);
            if (item_.numOS != 0) {
                i("NumOS").SetAsInteger(item_.numOS);
                i("ItemOS").SetAsInteger(item_.itemOS);
            }
            i("DescIt_PV").SetAsString(DMFilial().TFilial[QStringLiteral("TipoDescIt")].AsString());
            i("Preco_Unit").SetAsFloat(precoUso);
            // The discount follows the quantity: 3.00 on a sale of 18 split into 15 and 3 gives
            // 2.50 and 0.50.
            i("VLR_DESCIT").SetAsFloat(porcoes.size() == 1 ? descontoValor : descontoValor * p.quantidade / quantidade);
            i("DifIcms").SetAsFloat(0);
            i("CalcIcmIpi").SetAsString(QStringLiteral("N"));
            if (!ext.Active())
                ext.Open();
            ext.Append();
            // The companion row repeats the item's key, so it can be filled only after Num_Item
            // has been set.
            for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Num_Item"})
                ext[QString::fromLatin1(k)].SetValue(i(k).Value());
            ext[QStringLiteral("IndTotal")].SetAsString(QStringLiteral("S"));
            // Fills the ICMS bases of the current row, which the gift cheque reads next. The hook,
            // when set, replaces the standard calculation.
            calculaImpostos ? calculaImpostos() : CalculaImpostosItem();
            if (chequeVendido_) {
                i("Descr_Prod").SetAsString(i("Descr_Prod").AsString() + QLatin1Char(' ') + QString::number(*chequeVendido_));
                const Moeda valor = Moeda::deDouble(i("BT_ICMS").AsFloat() + i("BI_ICMS").AsFloat() + i("BO_ICMS").AsFloat());
                // Runs inside the transaction, so a sold cheque is not left on record without its
                // item.
                GravaChequePresenteVendido(b, *chequeVendido_, valor, entrada_, numero_, ctx.LojaAtual);
            }
            // The printer's tax code (a refusal was shown), then the item on
            // the coupon with the quantity as typed.
            if (cup && !CodigoTributacaoCupomItem(VarianteCupom::FrenteCaixa)) {
                estadoEcf().OperacaoLiberada = false;
                // Thrown instead of returning so that the transaction and the printer guard undo
                // their work, while the quiet catch block avoids a second message.
                throw ParadaItem();
            }
            custoItem ? custoItem() : CustoItemNota();
            if (cup && !RegistraItemCupomAtual())
                throw ParadaItem();
            i("Per_Comis2").SetValue(prod[QStringLiteral("Per_Comis1")].Value());
            const double conversao = prod[QStringLiteral("Conversao")].AsFloat();
            // Only now are stock units stored: 2 sold with a conversion of 12 become 24. The
            // finish divides by the conversion again for weights and bonus.
            i("Quantidade").SetAsFloat(p.quantidade * (conversao == 0 ? 1 : conversao));
            ext.Post();
            itens.Post();
            saldos.push_back({entrada_.toString(QStringLiteral("yyyyMM")), codigo, item_.tamanho, p.deposito});
            // The hook marks named points within the transaction. An exception thrown from it
            // takes the same way out as a database error.
            if (marco)
                marco("porcao");
        }
        // A branch that blocks negative stock keeps the balance current with
        // each item, in the item's own transaction.
        if (DMFilial().TFilial[QStringLiteral("BloqSldNeg")].AsString() == QLatin1String("S") &&
            !LeParametroBooleano(b, ctx.FilialAtualTexto, QStringLiteral("NaoAtualizaSaldoDuranteMovimento")))
            AtualizaSaldosEstoque(tr, saldos);
        // The header is posted only if one of the steps above left it in edit or insert state.
        if (notas.State() == dsEdit || notas.State() == dsInsert)
            notas.Post();
        if (marco)
            marco("confirma");
        tr.confirma();
        // Confirmed after the commit, not before: if the commit itself fails, the item is still
        // cancelled on the printer.
        naImpressora.confirma();
        return true;
    } catch (const ParadaItem&) {
        // The cursors are shared and outlive this call. A row left in edit state would be picked
        // up by the next item, so each one is cancelled.
        for (DataSet* d : {static_cast<DataSet*>(&ext), static_cast<DataSet*>(&itens), static_cast<DataSet*>(&notas)})
            if (d->Active() && (d->State() == dsEdit || d->State() == dsInsert))
                d->Cancel();
        return false;
    } catch (const std::exception& e) {
        for (DataSet* d : {static_cast<DataSet*>(&ext), static_cast<DataSet*>(&itens), static_cast<DataSet*>(&notas)})
            if (d->Active() && (d->State() == dsEdit || d->State() == dsInsert))
                try {
                    // A failing cancel is swallowed so that the remaining cursors are still
                    // handled and the operator sees the original error.
                    d->Cancel();
                } catch (...) {
                }
        dialogos().erro(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace krav

namespace krav {

namespace {

/// One item of the sale as the finish reads it (one query with its product).
struct LinhaFinal {
    int numItem = 0, codReduz = 0, parametro = 0, deposito = 0;
    // An item with calcIcmIpi at "S" has its IPI added to the ICMS base when the note is totalled.
    QString anoMes, tamanho, calcIcmIpi;
    double quantidade = 0, preco = 0;
    Moeda bt, bi, bo, icms, btIpi, biIpi, boIpi, ipi, creIpi, btSubst, icmSub;
    double peso = 0, pesoBruto = 0, conversao = 0;
    Moeda transfIcm;
    Moeda perComis1, perComis2, perComis1Produto, lista1, comissao;
    int carCodigo = 0;       ///< the item's own stamp
    int carimboAliqBase = 0; ///< the stamp of its tax row, when that stamp exists
    // The item's value is the sum of its taxed, exempt and other ICMS bases; IPI and substitution
    // are outside it.
    Moeda valor() const { return bt + bi + bo; }
};

// Converts while reading, so that the totals are added up as Moeda and not as floating point
// numbers.
Moeda m(const LinhaConsulta& l, int i) { return Moeda::deDouble(l.real(i)); }

} // namespace

// Deletes a sale with its items and companion and, when asked, returns its number to the branch's
// counter. False means the sale is still there, because the counter could not be locked or the
// deletion failed.
bool RemoveVendaVazia(const VendaCaixa& v, bool devolveNumero)
{
    Banco& b = bancoEmpresa();
    Table& fil = DMFilial().TFilial;
    const QVariantList chave{v.filial, v.numNota, v.tipoNota, v.codClifor};
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ?");
    // The number can be given back only through an open branch cursor; without one the sale is
    // deleted and its number stays used.
    const bool devolve = devolveNumero && fil.Active();
    if (devolve) {
        // The branch record is refreshed before it is locked, so the counter is judged by its
        // present value and not by the one read when the cursor was opened. Without the lock
        // nothing is deleted.
        fil.Refresh();
        if (!TravaRegistro(fil, EsperaNumeracaoMs))
            return false;
    }
    try {
        Transacao tr(b);
        for (const char* t : {"Notai", "NOTAS3", "Notas"})
            b.executa(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)) + onde, chave);
        if (devolve) {
            // Coupons and notes have separate counters; the numbering type tells which one this
            // sale drew from.
            DevolveNumeroNota(fil, numeracaoNota().TipoNumeracaoNota != 0 ? QStringLiteral("UltimCupom")
                                                                           : QStringLiteral("UltimaNota"),
                              v.numNota);
            // Posted before the commit, so that the counter changes together with the deletion.
            fil.Post();
        }
        tr.confirma();
    } catch (const std::exception& e) {
        // An unposted change would otherwise leave the shared branch record in edit state for
        // whoever uses it next.
        if (fil.State() == dsEdit)
            fil.Cancel();
        dialogos().erro(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Finishes the sale in two transactions with the dialogs between them, so no transaction waits for
// the operator. Parada reports a stop or an error, Cancelada an empty sale that was removed,
// Desistida a refused closing screen or a coupon that did not close, and Finalizada the normal
// end. By the time the closing screen appears, items, stock and totals are already committed.
FimVenda ItensFrenteCaixa::btnFinalizarClick()
{
    Contexto& ctx = contexto();
    const int inst = ctx.FatModNf;
    const bool fat = ctx.ModoFaturamento == QLatin1String("FAT");
    const bool cup = ctx.ModoFaturamento == QLatin1String("CUP");
    Banco& b = bancoEmpresa();
    b.garanteTabela(QStringLiteral("HISTEST"));
    Table& fil = DMFilial().TFilial;
    const QVariantList chave{ctx.FilialAtual, numero_, tipoNota_, cliente_};
    const QString onde = QStringLiteral(" WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ?");

    // Leaves a trail of the steps reached in LogFinalizacao, separated by carriage returns.
    auto log = [this](const char* linha) { LogFinalizacao += QLatin1Char('\r') + QString::fromLatin1(linha); };
    // 1: the variation dialog leaves its result in the header's discount,
    // which the finish reads next.
    if (MostraVariacaoCaixa(inst) && informaVariacao) {
        // The previous discount is handed to the dialog, and an empty answer leaves it in place. A
        // new one is stored before either transaction begins.
        const Moeda anterior = Moeda::deDouble(b.escalar(QStringLiteral("SELECT VLR_DESCON FROM Notas") + onde, chave).toDouble());
        if (const std::optional<Moeda> desconto = informaVariacao(totalGeral_, anterior))
            b.executa(QStringLiteral("UPDATE Notas SET VLR_DESCON = ?") + onde, QVariantList{desconto->paraDouble()} + chave);
    }

    // The header's values the finish reads, the client's fiscal region and
    // the nature's ICMS flag, in one read.
    int estHist = 0;
    double descontoCab = 0, freteNo = 0, despesas = 0, percIcms = 0, percBonif = 0;
    QVariant emissao;
    QString natureza, regiao, icmsNatureza;
    for (const char* t : {"Clifor", "Estado", "Natuoper", "Aliqbase", "Carimbo"})
        b.garanteTabela(QString::fromLatin1(t));
    // The outer joins keep the header even when the client has no state on file. The nature is
    // read by a subquery with MAX because it can have several complements, and a join would return
    // the header once for each.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT n.Est_Hist, n.Vlr_Descon, n.Frete_No, n.Despes_Tri, n.Perc_Icms, n.Dt_Emissao, n.Nat_Oper, "
                                  "n.Perc_Bonif, e.REGIAOFISC, (SELECT MAX(o.ICMS) FROM Natuoper o WHERE o.Cod_NatOpe = n.Nat_Oper) "
                                  "FROM Notas n LEFT JOIN Clifor c ON c.Filial = n.Filial AND c.Cod_Clifor = n.Cod_Clifor "
                                  "LEFT JOIN Estado e ON e.ESTADO = c.ESTADO "
                                  "WHERE n.Filial = ? AND n.Num_Nota = ? AND n.Tipo_Nota = ? AND n.Cod_Clifor = ?"),
                   chave, [&](const LinhaConsulta& l) {
                       estHist = int(l.inteiro(0));
                       descontoCab = l.real(1), freteNo = l.real(2), despesas = l.real(3), percIcms = l.real(4);
                       // A null date stays null, so the client's last purchase does not receive an
                       // invented one.
                       emissao = l.nulo(5) ? QVariant() : QVariant(l.data(5));
                       natureza = l.texto(6).trimmed();
                       percBonif = l.real(7);
                       regiao = l.texto(8);
                       icmsNatureza = l.texto(9).trimmed();
                   });
    // 7: the receivables' system by the nature (compared as text).
    ctx.SistemaDuplicata = natureza < QLatin1String("500") ? QStringLiteral("1") : QStringLiteral("0");

    std::vector<LinhaFinal> itens;
    // The region is the first parameter because the join's placeholder stands before those of the
    // WHERE clause. Outer joins keep an item whose product, tax row or stamp is not found; its
    // values then read as zero.
    ConsultaLinhas(b,
                   QStringLiteral("SELECT i.Num_Item, i.Cod_Reduz, i.Parametro, i.Cod_Deposi, i.Ano_Mes, i.Tamanho, i.CalcIcmIpi, "
                                  "i.Quantidade, i.Preco_Unit, i.Bt_Icms, i.Bi_Icms, i.Bo_Icms, i.Vlr_Icms, i.Bt_Ipi, i.Bi_Ipi, "
                                  "i.Bo_Ipi, i.Vlr_Ipi, i.Vlr_CreIpi, i.Bt_Substit, i.Vlr_IcmSub, p.Peso, p.PesoBruto, p.Conversao, "
                                  "p.Transf_Icm, i.Car_Codigo, k.Car_Codigo, i.Per_Comis1, i.Per_Comis2, p.PER_COMIS1, p.LISTA1 "
                                  "FROM Notai i LEFT JOIN Estproma p ON p.Filial = i.Filial AND p.Cod_Reduz = i.Cod_Reduz "
                                  "LEFT JOIN Aliqbase a ON a.Filial = i.Filial AND a.Cod_Reduz = i.Cod_Reduz AND a.REGIAOFISC = ? "
                                  "LEFT JOIN Carimbo k ON k.Car_Codigo = a.COD_CARIMB "
                                  "WHERE i.Filial = ? AND i.Num_Nota = ? AND i.Tipo_Nota = ? AND i.Cod_Clifor = ? "
                                  "ORDER BY i.Num_Item"),
                   QVariantList{regiao} + chave, [&](const LinhaConsulta& l) {
                       LinhaFinal x;
                       x.numItem = int(l.inteiro(0));
                       x.codReduz = int(l.inteiro(1));
                       x.parametro = int(l.inteiro(2));
                       x.deposito = int(l.inteiro(3));
                       x.anoMes = l.texto(4);
                       x.tamanho = l.texto(5);
                       x.calcIcmIpi = l.texto(6);
                       x.quantidade = l.real(7);
                       x.preco = l.real(8);
                       x.bt = m(l, 9), x.bi = m(l, 10), x.bo = m(l, 11), x.icms = m(l, 12);
                       x.btIpi = m(l, 13), x.biIpi = m(l, 14), x.boIpi = m(l, 15), x.ipi = m(l, 16), x.creIpi = m(l, 17);
                       x.btSubst = m(l, 18), x.icmSub = m(l, 19);
                       x.peso = l.real(20), x.pesoBruto = l.real(21), x.conversao = l.real(22);
                       x.transfIcm = m(l, 23);
                       x.carCodigo = int(l.inteiro(24));
                       x.carimboAliqBase = int(l.inteiro(25));
                       x.perComis1 = m(l, 26), x.perComis2 = m(l, 27), x.perComis1Produto = m(l, 28), x.lista1 = m(l, 29);
                       itens.push_back(x);
                   });
    // 4. A coupon keeps only items with a value.
    std::vector<int> apagados;
    // Only the list in memory shrinks here. The numbers are kept, and the rows are deleted later
    // in the transaction, so a stop before that point leaves the sale as it was.
    if (cup)
        for (auto it = itens.begin(); it != itens.end();)
            if (it->valor() == Moeda()) {
                apagados.push_back(it->numItem);
                it = itens.erase(it);
            } else {
                ++it;
            }

    Moeda totalItens;
    size_t maior = 0;
    for (size_t k = 0; k < itens.size(); ++k) {
        totalItens += itens[k].valor();
        // The largest item will absorb the rounding difference of the discount. In a tie the first
        // one is taken.
        if (itens[k].valor() > itens[maior].valor())
            maior = k;
    }

    // 5.2 and 6: an empty sale leaves nothing behind, its number given back
    // while the counter still holds it.
    if (itens.empty() || (fat && totalItens <= Moeda())) {
        // Installation 51 stops here and keeps the items for inspection instead of deleting the
        // sale.
        if (fat && inst == 51 && !itens.empty()) {
            dialogos().mostra(QStringLiteral("ATENÇÃO: O valor total dos itens ficou zerado. Favor deixar esta mensagem na tela e "
                                             "contatar a Tirvel Informática."));
            return FimVenda::Parada;
        }
        if (!RemoveVendaVazia(venda(), fat))
            return FimVenda::Parada;
        return FimVenda::Cancelada;
    }

    // 5.3-5.4: the header discount spread over the items, in memory first:
    // a discount larger than the largest item stops with nothing written.
    std::vector<bool> alterados(itens.size(), false);
    if (fat) {
        const Moeda desconto = Moeda::deDouble(descontoCab);
        const bool parametroPorHistorico = emLista({51, 132, 148, 177, 277}, inst);
        // In these installations the loop runs even without a discount, because each item's
        // Parametro is set from the header's history and has to be written back.
        if (desconto != Moeda() || parametroPorHistorico) {
            // Three items of 10.00 with a discount of 1.00 give a factor of 29/30. Each becomes
            // 9.67, together 29.01 against a target of 29.00, so the first one loses 0.01 and ends
            // at 9.66.
            const double f = (totalItens - desconto).paraDouble() / totalItens.paraDouble();
            const Moeda alvo = totalItens - desconto;
            Moeda soma;
            auto arred = [&](Moeda v) { return Moeda::deDouble(ArredondaAbnt(2, v.paraDouble() * f)); };
            for (size_t k = 0; k < itens.size(); ++k) {
                LinhaFinal& x = itens[k];
                if (parametroPorHistorico)
                    x.parametro = estHist == 51 ? 51 : 50;
                if (desconto != Moeda()) {
                    x.bt = arred(x.bt), x.bi = arred(x.bi), x.bo = arred(x.bo), x.icms = arred(x.icms);
                }
                soma += x.valor();
                alterados[k] = true;
            }
            if (alvo != soma) {
                // The difference is put on a single item, so that item has to be able to hold it
                // without turning negative.
                if (alvo - soma > itens[maior].valor() || itens[maior].valor() + (alvo - soma) < Moeda()) {
                    dialogos().mostra(QStringLiteral("Desconto maior que o valor do item"));
                    return FimVenda::Parada;
                }
                itens[maior].bt += alvo - soma;
            }
        }
    }

    // 7-10: the totals.
    TotaisNota& t = totaisNota();
    // The totals are shared and the loop below only adds to them, so figures from an earlier sale
    // have to be cleared first.
    t = TotaisNota();
    estadoEcf().OperacaoLiberada = true;
    Table notas(QStringLiteral("Notas"), &b);
    Table notas3(QStringLiteral("NOTAS3"), &b);
    // Other types get their item changes written but no totals, stock or closing screen.
    const bool deveFinalizar = tipoNota_ == 1 || (tipoNota_ == 3 && inst == 207);
    const bool atualizaEstoque = !LeParametroBooleano(b, ctx.FilialAtualTexto, QStringLiteral("NaoAtualizaSaldoDuranteMovimento")) &&
                                 (inst == 40 || inst == 160 || fil[QStringLiteral("BloqSldNeg")].AsString() == QLatin1String("S"));
    const bool ultimaVenda =
        b.escalar(QStringLiteral("SELECT ATUCADPROD FROM HISTEST WHERE Est_Hist = ?"), {estHist}).toString() == QLatin1String("S");
    if (deveFinalizar) {
        for (LinhaFinal& x : itens) {
            // Ends up with the last item's value. Further down, a value above 50 decides whether
            // the client's purchase data is updated.
            t.ParametroEstoqueUltimoItem = x.parametro;
            t.BaseIcmsTributada += x.bt, t.BaseIcmsIsenta += x.bi, t.BaseIcmsOutras += x.bo;
            t.BaseIpiTributada += x.btIpi, t.BaseIpiIsenta += x.biIpi, t.BaseIpiOutras += x.boIpi;
            t.ValorIpi += x.ipi, t.ValorCreditoIpiNota += x.creIpi, t.ValorIcms += x.icms;
            t.BaseSubstituicao += x.btSubst, t.ValorSubstituicao += x.icmSub;
            // The stored quantity is in stock units, so it is divided back before it is multiplied
            // by the weight: 24 with a conversion of 12 and 0.5 per unit weigh 1.00. Without a
            // conversion the item adds no weight.
            if (x.conversao > 0) {
                t.PesoLiquido += Moeda::deDouble(x.peso * x.quantidade / x.conversao);
                t.PesoBruto += Moeda::deDouble(x.pesoBruto * x.quantidade / x.conversao);
            }
            if (x.calcIcmIpi == QLatin1String("S"))
                t.CorrecaoIpiNaBase += x.ipi;
            // The credit transferred and, with a bonus rate on the header,
            // what the bonus gave away (the price is per selling unit, the
            // stored quantity in stock units).
            t.TransferenciaIcms += x.transfIcm * x.valor() / 100;
            if (percBonif != 0) {
                const double conversao = x.conversao > 0 ? x.conversao : 1;
                // With 24 in stock units, a conversion of 12 and a price of 10.00, the full price
                // is 20.00; an item valued at 18.00 gave away 2.00.
                t.ValorBonificacaoNota += x.quantidade / conversao * x.preco - x.valor().paraDouble();
            }
            // The stamps of the tax row (a taxed nature only) and of the item.
            if (icmsNatureza == QLatin1String("T"))
                t.adicionaCarimbo(x.carimboAliqBase);
            t.adicionaCarimbo(x.carCodigo);
            // Installation 7: each item's commission, kept on the item.
            if (inst == 7) {
                const ComissaoItem c = calculaComissaoItem(
                    7, inst, {x.valor(), x.perComis1, x.perComis2, x.perComis1Produto, x.lista1, Moeda::deDouble(x.preco)});
                // Held in memory for now and written to the row inside the transaction.
                x.comissao = c.valor;
                t.ComissaoVendedor1 += c.valor;
            }
        }
        // The sellers' rates the closing screen's receivables take.
        if (inst == 7 && t.baseIcmsTotal() != Moeda()) {
            const double bases = t.baseIcmsTotal().paraDouble();
            t.PercComissaoVendedor1 = Moeda::deDouble(ArredondaAbnt(2, t.ComissaoVendedor1.paraDouble() / bases * 100));
            t.PercComissaoVendedor2 = Moeda::deDouble(ArredondaAbnt(2, t.ComissaoVendedor2.paraDouble() / bases * 100));
        }
        // PerTribFre is used as a plain factor: 0.4 on a freight of 50.00 puts 20.00 in the taxed
        // base and 30.00 in the other base.
        const double freteTrib = fil[QStringLiteral("PerTribFre")].AsFloat() * freteNo;
        t.BaseIcmsTributada += Moeda::deDouble(despesas + freteTrib);
        t.BaseIcmsOutras += Moeda::deDouble(freteNo - freteTrib);
        t.BaseIpiOutras += Moeda::deDouble(freteNo + despesas);
        // Freight and expenses are already in the bases at this point, so they enter the note's
        // value through them and are not added again.
        t.ValorNota = t.baseIcmsTotal() + t.ValorIpi + t.ValorSubstituicao;
        // The header's rate is a percentage.
        t.ValorIcms += Moeda::deDouble(percIcms / 100 * freteTrib) + Moeda::deDouble(percIcms / 100 * despesas);
        if (inst == 21)
            t.ValorNota -= t.ValorIpi;
        // Comes after ValorNota on purpose of the sum: the IPI is in the note's value already, and
        // enlarging the base earlier would count it twice. The same amount goes with a negative
        // sign into ValorOutrasIcmsNota.
        if (t.CorrecaoIpiNaBase != Moeda()) {
            t.BaseIcmsTributada += t.CorrecaoIpiNaBase;
            t.ValorOutrasIcmsNota = Moeda() - (t.ValorOutrasIcmsNota + t.CorrecaoIpiNaBase);
        }
    }
    // One transaction: the spread items, the products' last sale, the stock
    // (once per balance key) and the header's totals.
    bool avisoAliquota = false;
    try {
        Transacao tr(b);
        for (int n : apagados)
            b.executa(QStringLiteral("DELETE FROM Notai") + onde + QStringLiteral(" AND Num_Item = ?"), chave + QVariantList{n});
        for (size_t k = 0; k < itens.size(); ++k)
            if (alterados[k]) {
                // Only rows touched by the discount or by the history rule are rewritten.
                const LinhaFinal& x = itens[k];
                b.executa(QStringLiteral("UPDATE Notai SET Bt_Icms = ?, Bi_Icms = ?, Bo_Icms = ?, Vlr_Icms = ?, Parametro = ?") + onde +
                              QStringLiteral(" AND Num_Item = ?"),
                          QVariantList{x.bt.paraDouble(), x.bi.paraDouble(), x.bo.paraDouble(), x.icms.paraDouble(), x.parametro} +
                              chave + QVariantList{x.numItem});
            }
        if (marco)
            marco("itens");
        if (deveFinalizar) {
            std::vector<ChaveSaldo> saldos;
            for (const LinhaFinal& x : itens) {
                if (x.comissao != Moeda())
                    b.executa(QStringLiteral("UPDATE Notai SET VLR_COMISS = ?") + onde + QStringLiteral(" AND Num_Item = ?"),
                              QVariantList{x.comissao.paraDouble()} + chave + QVariantList{x.numItem});
                // Records the product's latest sale. The items come in number order, so when a
                // product appears twice its last row is the one that remains.
                if (x.parametro > 50 && ultimaVenda)
                    b.executa(QStringLiteral("UPDATE Estproma SET Cod_Ult_Cl = ?, Nr_Ult_Nf = ?, Data_Vend = ?, Qtd_Vend = ?, "
                                             "Preco_Vend = ? WHERE Filial = ? AND Cod_Reduz = ?"),
                              {cliente_, numero_, entrada_, x.quantidade, x.preco, ctx.FilialAtual, x.codReduz});
                if (atualizaEstoque)
                    saldos.push_back({x.anoMes.isEmpty() ? entrada_.toString(QStringLiteral("yyyyMM")) : x.anoMes, x.codReduz,
                                      x.tamanho, x.deposito});
            }
            if (!saldos.empty())
                AtualizaSaldosEstoque(tr, saldos);
            if (marco)
                marco("estoque");
            // One keyed read each: the header and its companion.
            const QVariantList chaveCompleta = chave.mid(0, 2) + QVariantList{tipoNota_, cliente_, entrada_};
            // Each cursor opened on its one row.
            const QString daChave =
                QStringLiteral("Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
            for (Table* t : {&notas, &notas3}) {
                t->SetFilter(daChave, chaveCompleta);
                t->SetFiltered(true);
                t->Open();
            }
            // The exception undoes the items, product data and balances written so far, so no
            // stock moves for a sale whose header has gone.
            if (notas.Eof())
                throw std::runtime_error("Venda não encontrada");
            notas.Edit();
            // The companion may not exist yet. It then starts with the header's key, and the
            // totals are written into the new row.
            if (notas3.Eof()) {
                notas3.Append();
                for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA"})
                    notas3[QString::fromLatin1(k)].SetValue(notas[QString::fromLatin1(k)].Value());
            }
            // The warning is only remembered here; it is shown after the commit, so the
            // transaction does not stay open while the operator reads it.
            avisoAliquota = GravaTotaisNota(notas, notas3, t, QDate::currentDate());
            notas[QStringLiteral("Peso_Brut")].SetValue(t.PesoBruto.paraDouble());
            notas[QStringLiteral("Peso_Liqui")].SetValue(t.PesoLiquido.paraDouble());
            notas.Post();
            if (notas3.State() == dsEdit || notas3.State() == dsInsert)
                notas3.Post();
        }
        if (marco)
            marco("totais");
        tr.confirma();
    } catch (const std::exception& e) {
        for (DataSet* d : {static_cast<DataSet*>(&notas), static_cast<DataSet*>(&notas3)})
            if (d->Active() && (d->State() == dsEdit || d->State() == dsInsert))
                d->Cancel();
        // The stop comes before the closing screen, and the first transaction has been left
        // without its commit.
        dialogos().erro(QString::fromUtf8(e.what()));
        return FimVenda::Parada;
    }
    if (avisoAliquota)
        dialogos().mostra(QString::fromUtf16(AvisoAliquotaZerada));
    if (!deveFinalizar)
        return FimVenda::Finalizada;

    // 11: the labour of the sale, asked before the closing screen.
    std::optional<MaoDeObraCaixa> maoObra;
    // The dialog depends on the installation, the branch's setting, the numbering type and the
    // nature. A labour total of zero counts as none, so no companion is written for it.
    if (MostraMaoDeObraCaixa(inst, fil[QStringLiteral("MAOOBRA")].AsString() == QLatin1String("S"),
                             numeracaoNota().TipoNumeracaoNota, natureza.toInt()) &&
        maoDeObra) {
        maoObra = maoDeObra();
        if (maoObra && maoObra->total == Moeda())
            maoObra.reset();
    }

    // 12: the closing screen.
    log("Prepara tela fechamento");
    // Giving up here cancels the sale only if it is a new one (GvOperacao "I"); one opened for
    // change keeps the totals just committed.
    if (!tela_.mostraFechamento(t.ValorNota)) {
        if (estado_.GvOperacao == QLatin1String("I") && cancelaVenda)
            cancelaVenda();
        return FimVenda::Desistida;
    }
    // The transport dialog on the header's values, written with the header.
    const QString daChave = QStringLiteral("Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ? AND DT_ENTRADA = ?");
    const QVariantList chaveCompleta = chave + QVariantList{entrada_};
    // Closes and reopens both cursors on the sale's row. The second use, inside the last
    // transaction, needs this because the header may have changed since the dialog, for instance
    // in StatusCUP.
    auto abreCabecalho = [&](Table& n, Table& n3) {
        for (Table* x : {&n, &n3}) {
            x->Close();
            x->SetFilter(daChave, chaveCompleta);
            x->SetFiltered(true);
            x->Open();
        }
    };
    std::optional<DadosTransporte> dadosTransporte;
    bool transporteConfirmado = false;
    if (MostraTransporteCaixa(inst, cup, numeracaoNota().TipoNumeracaoNota) && transporte) {
        abreCabecalho(notas, notas3);
        DadosTransporte d = LeDadosTransporte(notas, notas3);
        // The dialog's data is kept even when it was not accepted; the flag goes along, and
        // GravaDadosTransporte receives both.
        transporteConfirmado = transporte(d);
        dadosTransporte = d;
    }
    // 13: the coupon.
    if (cup && estado_.GvOperacao == QLatin1String("I")) {
        // Without a hook to close it, the coupon counts as closed.
        const bool fechado = !fechaCupom || fechaCupom();
        estado_.ClienteUltimaVenda = cliente_;
        if (!fechado) {
            // The card payment the closing screen left pending is undone
            // first: the customer is not charged for a sale without coupon.
            const QString status = b.escalar(QStringLiteral("SELECT StatusCUP FROM Notas") + onde, chave).toString().trimmed();
            if (status == QLatin1String("REL") && desfazTef)
                desfazTef();
            log("Chama Cancela Venda");
            if (cancelaVenda)
                cancelaVenda();
            log("GvOperacao := CV");
            // Marks the operation as a cancelled sale, so it no longer passes the tests for "I"
            // that stand for a new one.
            estado_.GvOperacao = QStringLiteral("CV");
            return FimVenda::Desistida;
        }
        // The card receipt of the approved payment, then its confirmation;
        // the header keeps the outcome.
        if (imprimeTef &&
            b.escalar(QStringLiteral("SELECT StatusCUP FROM Notas") + onde, chave).toString().trimmed() == QLatin1String("REL")) {
            const QString situacao = imprimeTef();
            b.executa(QStringLiteral("UPDATE Notas SET StatusCUP = ?") + onde, QVariantList{situacao} + chave);
        }
        if (inst == 19 && emiteBoletos) {
            QVariantMap boleto = presetsTelaReceber(true, cliente_, numero_, entrada_, QStringLiteral("999999"));
            boleto.insert(QStringLiteral("cbBanco"), 6);
            emiteBoletos(boleto);
        }
    }
    // 14: the client's purchase statistics, the header's hour and transport
    // and the labour companion, together; the companion's locks first.
    const bool novaVenda = estado_.GvOperacao == QLatin1String("I");
    EntradaMaoDeObraCaixa companheira;
    // All the labour locks are taken under this one owner, so they can be released together
    // whatever happens in between.
    const quint64 dono = novoDonoNotaSimples();
    bool travada = false, historico = true;
    if (maoObra) {
        companheira.filial = ctx.FilialAtual, companheira.numNota = numero_, companheira.codClifor = cliente_;
        companheira.entrada = entrada_;
        // Taking the last item is valid because an empty list has already left the method above.
        companheira.anoMes = itens.back().anoMes.isEmpty() ? entrada_.toString(QStringLiteral("yyyyMM")) : itens.back().anoMes;
        companheira.historicoCaixa = LeParametroTexto(b, ctx.FilialAtualTexto, QStringLiteral("CodigoHistVendaFcaixa"));
        companheira.linha = *maoObra;
        // The companion is written only if this succeeds; the client, hour and transport data are
        // saved either way.
        travada = TravaMaoDeObraCaixa(b, companheira, dono);
    }
    log("Tenta GravaCabNotas");
    try {
        Transacao tr(b);
        if (novaVenda && t.ParametroEstoqueUltimoItem > 50) {
            const double valor = t.ValorNota.paraDouble();
            // DtMaiorCom is assigned before Maior_Com, so both conditions compare with the old
            // maximum even on a database that applies assignments from left to right. With 300.00
            // on file, a sale of 350.00 replaces amount and date, while one of exactly 300.00
            // keeps the old date.
            b.executa(QStringLiteral("UPDATE Clifor SET Data_Ultc = ?, Valor_UltC = ?, "
                                     "DtMaiorCom = CASE WHEN COALESCE(Maior_Com, 0) < ? THEN ? ELSE DtMaiorCom END, "
                                     "Maior_Com = CASE WHEN COALESCE(Maior_Com, 0) < ? THEN ? ELSE Maior_Com END "
                                     "WHERE Filial = ? AND Cod_Clifor = ?"),
                      {emissao, valor, valor, emissao, valor, valor, ctx.FilialAtual, cliente_});
        }
        if (marco)
            marco("cliente");
        if (dadosTransporte) {
            abreCabecalho(notas, notas3);
            GravaDadosTransporte(notas, notas3, *dadosTransporte, transporteConfirmado);
            notas.Post();
            if (notas3.State() == dsEdit || notas3.State() == dsInsert)
                notas3.Post();
        }
        b.executa(QStringLiteral("UPDATE Notas SET Hora_Emissao = ?") + onde,
                  QVariantList{QTime::currentTime().toString(QStringLiteral("hh:mm"))} + chave);
        log("GravaCabNotas");
        if (travada) {
            // A false result does not undo anything; it becomes a warning once the locks are
            // released.
            historico = EscreveMaoDeObraCaixa(b, companheira, marco);
            dialeto::liberaComACadeia(b, dono);
        }
        tr.confirma();
    } catch (const std::exception& e) {
        // The locks are released on the failure path too, before the message, so that other tills
        // do not wait while it is on screen.
        b.liberaTudo(dono);
        for (DataSet* d : {static_cast<DataSet*>(&notas), static_cast<DataSet*>(&notas3)})
            if (d->Active() && (d->State() == dsEdit || d->State() == dsInsert))
                d->Cancel();
        dialogos().erro(QString::fromUtf8(e.what()));
        return FimVenda::Parada;
    }
    b.liberaTudo(dono);
    if (!historico)
        dialogos().avisa(QString::fromUtf16(HistoricoMaoDeObraAusente));
    // 13, other modes: the invoice printed once the header holds all it
    // shows (installation 89 at once, the others on the operator's OK,
    // never in store 8 of installation 51).
    if (!cup && numeracaoNota().TipoNumeracaoNota < 6 && imprimeNota && !(inst == 51 && ctx.LojaAtual == 8) &&
        (inst == 89 ||
         dialogos().confirma(QStringLiteral("Confirma emissao da nota fiscal"), Botao::Ok | Botao::Cancelar) == Botao::Ok))
        imprimeNota();
    // 14.5: the remote printer's coupon tables (installation 51 outside
    // store 8 may print the invoice first).
    if (numeracaoNota().TipoNumeracaoNota == 6 && novaVenda) {
        if (inst == 51 && ctx.LojaAtual != 8 && imprimeNota &&
            dialogos().confirma(QStringLiteral("Confirma emissao da nota fiscal"), Botao::Ok | Botao::Cancelar) == Botao::Ok)
            imprimeNota();
        // Runs whether or not the invoice above was printed.
        if (cupomRemoto)
            cupomRemoto(entrada_);
    }
    // The client's row in the other stores of installation 51.
    if (novaVenda && t.ParametroEstoqueUltimoItem > 50 && inst == 51 && ctx.LojaAtual != 8)
        CopiaClienteLojas(b, ctx.FilialAtual, cliente_, ctx.LojaAtual, inst);
    log("Antes do ModalResult");
    return FimVenda::Finalizada;
}

} // namespace krav
