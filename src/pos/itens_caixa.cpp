#include "pos/itens_caixa.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/consulta_linhas.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_filial.h"
#include "data/modulos/dm_movped.h"
#include "data/sessao.h"
#include "invoicing/impostos/impostos_cursores.h"
#include "pos/impressora_fiscal.h"
#include "products/saldo_estoque.h"
#include "services/parametros.h"
#include "services/senhas.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace krav {

namespace {

const QString kReferencia = QStringLiteral("edReferencia");

bool em(std::initializer_list<int> lista, int v) { return std::find(lista.begin(), lista.end(), v) != lista.end(); }

void soma(std::vector<PorcaoDeposito>& p, int deposito, double q)
{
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

std::vector<PorcaoDeposito> PorcoesPorDeposito(const std::vector<EntradaDeposito>& entradas, double saldo,
                                               double quantidade, int depositoLinha)
{
    std::vector<PorcaoDeposito> p;
    double falta = quantidade;
    if (!entradas.empty() && saldo > 0) {
        // The entry that covers what remains of the balance, from the newest.
        double resto = saldo;
        size_t k = 0;
        for (; k + 1 < entradas.size() && entradas[k].quantidade < resto; ++k)
            resto -= entradas[k].quantidade;
        const double primeira = std::min({resto, entradas[k].quantidade, falta});
        soma(p, entradas[k].deposito, primeira);
        falta -= primeira;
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

ItensFrenteCaixa::ItensFrenteCaixa(TelaItensCaixa& tela, EstadoVendaCaixa& estado, int numero, int cliente)
    : tela_(tela), estado_(estado), numero_(numero), cliente_(cliente), entrada_(QDate::currentDate())
{
    Banco& b = bancoEmpresa();
    tipoNota_ = b.escalar(QStringLiteral("SELECT Tipo_Nota FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Cod_Clifor = ? "
                                         "ORDER BY Tipo_Nota"),
                          {contexto().FilialAtual, numero_, cliente_})
                    .toInt();
    if (tipoNota_ == 0)
        tipoNota_ = 1;
    const QVariant data = b.escalar(QStringLiteral("SELECT DT_ENTRADA FROM Notas WHERE Filial = ? AND Num_Nota = ? AND "
                                                   "Tipo_Nota = ? AND Cod_Clifor = ?"),
                                    {contexto().FilialAtual, numero_, tipoNota_, cliente_});
    if (data.isValid() && !data.isNull())
        entrada_ = data.toDate();
}

bool ItensFrenteCaixa::senha(int codigo) { return autorizaSenha ? autorizaSenha(codigo) : AutorizaSenhaFuncao(codigo); }

bool ItensFrenteCaixa::para(const QString& mensagem)
{
    dialogos().mostra(mensagem);
    return false;
}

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
    const int ultimo = b.escalar(QStringLiteral("SELECT MAX(Num_Item)") + onde, chave).toInt();
    int deposito = b.escalar(QStringLiteral("SELECT Cod_Deposi") + onde + QStringLiteral(" ORDER BY Num_Item DESC"), chave).toInt();
    if (deposito == 0) {
        deposito = int(DMFilial().TFilial[QStringLiteral("Cod_Deposi")].AsInteger());
        if (deposito == 0)
            deposito = 1;
    }
    if (em({51, 132, 148, 177, 277}, ctx.FatModNf))
        deposito = 1;
    maxItens_ = ctx.ModoFaturamento == QLatin1String("CUP") ? 999
                                                            : std::max(1, int(DMFilial().TFilial[QStringLiteral("FatQtItNf")].AsInteger()));
    if (contados + 1 >= maxItens_ && ctx.ModoFaturamento != QLatin1String("CUP")) {
        dialogos().informa(QStringLiteral("Itens da Nota Fiscal completo"));
        return;
    }
    item_ = ItemVendaCaixa{};
    item_.numItem = ultimo + 1;
    item_.deposito = deposito;
    totaliza();
}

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
    if (foco == QLatin1String("edPreco") && inst != 150) {
        tela_.foca(QStringLiteral("edQuantidade"));
        return false;
    }
    Banco& b = bancoEmpresa();
    Table& fil = DMFilial().TFilial;
    auto filial = [&](const char* campo) { return fil[QString::fromLatin1(campo)].AsString(); };

    // 4-5: the product and the price in use.
    Table produtos(QStringLiteral("Estproma"), &b);
    const QString ref = item_.referencia.trimmed();
    bool achou = false;
    if (!ref.isEmpty()) {
        itemPronto_ = false;
        const bool cores = em({51, 132, 148, 177, 222, 277}, inst);
        const QString modo = filial("FatCodRefe").left(1).isEmpty() ? QStringLiteral("C") : filial("FatCodRefe").left(1);
        if (!cores && modo == QLatin1String("R")) {
            produtos.SetIndexName(QStringLiteral("Referencia do produto"));
            produtos.Open();
            achou = produtos.FindKey({ctx.FilialAtual, ref});
        } else {
            bool ok = false;
            const qint64 codigo = (cores ? ref.left(8) : ref).toLongLong(&ok);
            produtos.Open();
            achou = ok && produtos.FindKey({ctx.FilialAtual, codigo});
        }
        if (achou) {
            if (inst == 51 && produtos[QStringLiteral("Nome1")].AsString().left(15).toUpper() == QLatin1String("CHEQUE PRESENTE") &&
                b.escalar(QStringLiteral("SELECT Cod_Vend1 FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND "
                                         "Cod_Clifor = ?"),
                          {ctx.FilialAtual, numero_, tipoNota_, cliente_})
                        .toInt() != 15)
                return para(QStringLiteral("Este vendedor não pode vender Cheque Presente."));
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
    double preco = item_.preco != 0 ? item_.preco : produtos[QStringLiteral("Lista1")].AsFloat();
    double quantidade = item_.quantidade;

    // 8-9.
    if (preco <= 0) {
        dialogos().mostra(QStringLiteral("Produto sem Preco "));
        itemPronto_ = false;
    }
    if (Moeda::deDouble(quantidade) <= Moeda()) {
        dialogos().mostra(QStringLiteral("Quantidade inválida "));
        itemPronto_ = false;
    }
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
    if (!LeParametroBooleano(b, ctx.FilialAtualTexto, QStringLiteral("NaoAtualizaSaldoDuranteMovimento")))
        AtualizaSaldoEstoque(anoMes, codigo, item_.tamanho, item_.deposito, sldpr, DMMovPed().TNotai, produtos, false);
    const Moeda saldo = SaldoEstoque(sldpr, anoMes, codigo, item_.tamanho, item_.deposito);
    const double conversao = produtos[QStringLiteral("Conversao")].AsFloat() == 0 ? 1 : produtos[QStringLiteral("Conversao")].AsFloat();
    const bool dp = filial("TipoTribut").trimmed() == QLatin1String("DP");
    const int natureza =
        b.escalar(QStringLiteral("SELECT Nat_Oper FROM Notas WHERE Filial = ? AND Num_Nota = ? AND Tipo_Nota = ? AND Cod_Clifor = ?"),
                  {ctx.FilialAtual, numero_, tipoNota_, cliente_})
            .toInt();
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
    const double desconto = tipoDesc == QLatin1String("V")   ? item_.desconto
                            : tipoDesc == QLatin1String("P") ? quantidade * preco * item_.desconto / 100
                                                             : 0;
    estado_.TotalVendaItens += Moeda::deDouble(quantidade * preco - desconto);
    estadoEcf().OperacaoLiberada = true;

    // 12: credit.
    const QString modo = ctx.ModoFaturamento;
    const bool geraDupl = b.escalar(QStringLiteral("SELECT GERA_DUPL FROM Natuoper WHERE Cod_NatOpe = ? ORDER BY COMPLNATOP"),
                                    {natureza})
                              .toString() == QLatin1String("S");
    if (modo != QLatin1String("PED") && modo != QLatin1String("DIF") && geraDupl && !estado_.VendaConsumidor &&
        filial("FatLimCred") == QLatin1String("S")) {
        const Moeda limite = Moeda::deDouble(
            b.escalar(QStringLiteral("SELECT LimitCred FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"), {ctx.FilialAtual, cliente_})
                .toDouble());
        if (limite < estado_.SaldoAbertoVenda + estado_.TotalVendaItens && inst != 51) {
            const bool pendente = em({148, 132, 177, 277}, inst);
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
    if (!dp) {
        porcoes.push_back({item_.deposito, quantidade});
    } else {
        std::vector<EntradaDeposito> entradas;
        ConsultaLinhas(b,
                       QStringLiteral("SELECT Cod_Deposi, Quantidade FROM Notai WHERE Filial = ? AND Cod_Reduz = ? AND "
                                      "Parametro < 51 ORDER BY DT_ENTRADA DESC, Num_Nota DESC, Num_Item DESC"),
                       {ctx.FilialAtual, codigo},
                       [&](const LinhaConsulta& l) { entradas.push_back({int(l.inteiro(0)), l.real(1)}); });
        porcoes = PorcoesPorDeposito(entradas, saldo.paraDouble(), quantidade, item_.deposito);
    }
    if (!grava(porcoes, codigo, preco, desconto)) {
        tela_.foca(kReferencia);
        return false;
    }
    NovoItemVenda();
    tela_.foca(kReferencia);
    return true;
}

bool ItensFrenteCaixa::grava(const std::vector<PorcaoDeposito>& porcoes, int codigo, double precoUso, double descontoValor)
{
    Contexto& ctx = contexto();
    Banco& b = bancoEmpresa();
    TDMMovPed& dm = DMMovPed();
    Table& notas = dm.TNotas;
    Table& itens = dm.TNotai;
    Table& ext = dm.TNotai_3;
    Table& prod = dm.TEstProma;
    const QVariantList chave{ctx.FilialAtual, tipoNota_, numero_, cliente_};
    try {
        if (!notas.Active())
            notas.Open();
        if (!notas.Locate(QStringLiteral("Filial;Tipo_Nota;Num_Nota;Cod_Clifor"), chave))
            throw std::runtime_error("Venda não encontrada");
        if (!dm.TClifor.Active())
            dm.TClifor.Open();
        dm.TClifor.Locate(QStringLiteral("Filial;Cod_Clifor"), QVariantList{ctx.FilialAtual, cliente_});
        if (!prod.Active())
            prod.Open();
        Transacao tr(b);
        int numItem = item_.numItem;
        for (const PorcaoDeposito& p : porcoes) {
            if (!prod.FindKey({ctx.FilialAtual, codigo}))
                throw std::runtime_error("Produto não encontrado");
            if (!itens.Active())
                itens.Open();
            itens.Append();
            auto i = [&](const char* n) -> Field& { return itens.FieldByName(QString::fromLatin1(n)); };
            for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Nat_Oper"})
                i(k).SetValue(notas.FieldByName(QString::fromLatin1(k)).Value());
            i("ComplNatOp").SetValue(notas.FieldByName(QStringLiteral("COMPLNATOP")).Value());
            i("Num_Item").SetAsInteger(numItem++);
            i("Cod_Reduz").SetAsInteger(codigo);
            i("Cod_Deposi").SetAsInteger(p.deposito);
            i("Quantidade").SetAsFloat(p.quantidade);
            i("Tamanho").SetAsString(item_.tamanho);
            i("Descr_Prod").SetAsString(prod[QStringLiteral("Nome1")].AsString());
            i("DescIt_PV").SetAsString(DMFilial().TFilial[QStringLiteral("TipoDescIt")].AsString());
            i("Preco_Unit").SetAsFloat(precoUso);
            i("VLR_DESCIT").SetAsFloat(porcoes.size() == 1 ? descontoValor : descontoValor * p.quantidade / item_.quantidade);
            i("DifIcms").SetAsFloat(0);
            i("CalcIcmIpi").SetAsString(QStringLiteral("N"));
            if (!ext.Active())
                ext.Open();
            ext.Append();
            for (const char* k : {"Filial", "Num_Nota", "Tipo_Nota", "Cod_Clifor", "DT_ENTRADA", "Num_Item"})
                ext[QString::fromLatin1(k)].SetValue(i(k).Value());
            ext[QStringLiteral("IndTotal")].SetAsString(QStringLiteral("S"));
            CalculaImpostosItem();
            CustoItemNota();
            i("Per_Comis2").SetValue(prod[QStringLiteral("Per_Comis1")].Value());
            const double conversao = prod[QStringLiteral("Conversao")].AsFloat();
            i("Quantidade").SetAsFloat(p.quantidade * (conversao == 0 ? 1 : conversao));
            ext.Post();
            itens.Post();
            if (marco)
                marco("porcao");
        }
        if (notas.State() == dsEdit || notas.State() == dsInsert)
            notas.Post();
        if (marco)
            marco("confirma");
        tr.confirma();
        return true;
    } catch (const std::exception& e) {
        for (DataSet* d : {static_cast<DataSet*>(&ext), static_cast<DataSet*>(&itens), static_cast<DataSet*>(&notas)})
            if (d->Active() && (d->State() == dsEdit || d->State() == dsInsert))
                try {
                    d->Cancel();
                } catch (...) {
                }
        dialogos().erro(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace krav
