// Second station for the tests: opens the same company database as the
// test (same environment) and holds a lock or raises a counter.
//   krav_auxiliar trava DIR TABELA V1 [V2...]  -> edits the row, prints
//                                                 "travado", waits for a line
//   krav_auxiliar exclui DIR NOTA PONTO        -> deletes invoice NOTA (type 1,
//                                                 client 5) of branch 1 in
//                                                 silence, PONTO as for grava
//   krav_auxiliar cancela DIR NOTA PONTO       -> cancels the inclusion of
//                                                 invoice NOTA (type 1, client
//                                                 5) of branch 1 ("Cancelar" of
//                                                 the header), PONTO as for
//                                                 grava
//   krav_auxiliar entrega DIR PEDIDO ITEM QTD  -> holds the record lock of
//                                                 order PEDIDO's item ITEM
//                                                 (branch 1, system 0, client
//                                                 5), prints "travado", waits
//                                                 for a line, then sets its
//                                                 delivered quantity to QTD
//                                                 and lets the lock go
//   krav_auxiliar log DIR USUARIO T1 [T2...]   -> in one transaction writes a
//                                                 system log line of window
//                                                 "FoMovFatura" on each table
//                                                 T (5 March 2024), prints
//                                                 "travado", waits for a line,
//                                                 commits
//   krav_auxiliar trava-ms DIR MS TABELA K1 [K2...] -> holds the row of key
//                                                 K1... (integers, dates as
//                                                 yyyy-MM-dd) in edit, prints
//                                                 "travado", and lets it go
//                                                 after MS milliseconds
//   krav_auxiliar contador DIR N               -> raises Contador N times,
//                                                 prints each number
//   krav_auxiliar numera DIR N                 -> prints "pronto", waits for a
//                                                 line, then takes N invoice
//                                                 numbers of branch 1 in modes
//                                                 0 and 1 alternately, printing
//                                                 "modo:numero"; any question
//                                                 prints "pergunta" and refuses
//   krav_auxiliar contingencia DIR             -> takes a contingency number,
//                                                 prints "travado", waits for a
//                                                 line, then gives it back
//   krav_auxiliar grava DIR NOTA PONTO [FAT [CLIENTE]]
//                                              -> opens invoice NOTA (type 1,
//                                                 client CLIENTE, 5 when not
//                                                 given) of branch 1 in edit
//                                                 and saves it; at the save's
//                                                 point PONTO it dies at once
//                                                 ("mata:PONTO"), prints
//                                                 "pausa" and waits 2 s there
//                                                 ("pausa:PONTO") or prints
//                                                 "espera" and waits for a line
//                                                 ("espera:PONTO"); with PONTO
//                                                 "desfaz" a transaction of
//                                                 this station is undone
//                                                 first; prints "gravada" at
//                                                 the end
//   krav_auxiliar anula DIR NOTA PONTO         -> annuls invoice NOTA (type 1,
//                                                 client 5) of branch 1 from the
//                                                 invoice screen's NF-e action,
//                                                 answering yes; PONTO as for
//                                                 grava; prints "anulada"
//   krav_auxiliar estorna DIR NOTA PONTO       -> reverses invoice NOTA (type 1,
//                                                 client 5) of branch 1 with
//                                                 stock history 51, answering
//                                                 yes; PONTO as for grava;
//                                                 prints "numero:N" (the new
//                                                 document's number)
//   krav_auxiliar firma DIR PONTO              -> finds or creates branch 1's
//                                                 own registry row for the NF-e
//                                                 number voiding; PONTO as for
//                                                 grava ("firma"); prints
//                                                 "codigo:N"
//   krav_auxiliar companheira DIR NOTA PONTO DATA -> writes the labour
//                                                 companion of invoice NOTA
//                                                 (type 1, client 5, entry
//                                                 DATA) of branch 1, its labour
//                                                 items moving over
//                                                 (installation 8, labour
//                                                 300.00); PONTO as for grava
//   krav_auxiliar baixa DIR NUMERO PONTO       -> settles receivable NUMERO of
//                                                 client 7 (branch 1, entry
//                                                 2026-02-01): 60.00 and a
//                                                 10.00 discount, a cheque and
//                                                 two accounting lines, waiting
//                                                 while another station holds
//                                                 it; then takes an
//                                                 authentication number; prints
//                                                 "baixa:SEQ" and
//                                                 "autenticacao:N"; PONTO as for
//                                                 grava, at the settlement's
//                                                 points
//   krav_auxiliar exclui-baixa DIR NUMERO SEQ PONTO -> deletes settlement SEQ of
//                                                 receivable NUMERO of client 7
//                                                 (branch 1, entry 2026-02-01)
//                                                 with its accounting lines;
//                                                 prints "excluida"; PONTO as
//                                                 for grava
//   krav_auxiliar trava-duplicata DIR NUMERO   -> edits receivable NUMERO of
//                                                 client 7 (branch 1, entry
//                                                 2026-02-01), prints "travado",
//                                                 waits for a line
//   krav_auxiliar troca-banco DIR BANCO PONTO N1 [N2...] -> moves those
//                                                 receivables of client 7 to
//                                                 bank BANCO; prints "trocado";
//                                                 PONTO as for grava
//   krav_auxiliar cadastra-duplicata DIR NUMERO PONTO -> includes receivable
//                                                 NUMERO of client 7 (entry
//                                                 2026-02-01, 80.00 due
//                                                 2026-03-10) in the registry
//                                                 and saves it; prints
//                                                 "gravada"; PONTO as for grava
//   krav_auxiliar edi DIR DESTINO PASTA PONTO  -> writes the EDI file of
//                                                 client 5 (branch 1, March
//                                                 2026, numbers from 4700) for
//                                                 buyer DESTINO (0-3) into
//                                                 PASTA; PONTO as for grava, at
//                                                 the marking ("marca");
//                                                 prints "marcadas:N"
//   krav_auxiliar caixa DIR PONTO ACAO         -> a till of branch 1 (invoicing
//                                                 mode, installation 1) takes
//                                                 the next number and, with
//                                                 ACAO "vende", sells to client
//                                                 5 (seller 3), with "sai"
//                                                 leaves by F10; PONTO as for
//                                                 grava, at the till's points
//                                                 ("numerado", "cabecalho",
//                                                 "complemento", "confirma");
//                                                 prints "numero:N", then
//                                                 "vendida" or "saiu"
//   krav_auxiliar caixa-itens DIR PONTO ACAO   -> the till's item screen on sale
//                                                 120 (type 1, client 5) of
//                                                 branch 1, invoicing mode:
//                                                 ACAO "item" enters 6 of
//                                                 product 10 ("porcao",
//                                                 "confirma"), "finaliza" runs
//                                                 F9 with the closing screen
//                                                 confirmed ("itens",
//                                                 "estoque", "totais",
//                                                 "cliente", labour of 30.00
//                                                 where the branch asks:
//                                                 "mao-de-obra:cabecalho",
//                                                 "mao-de-obra:item"); PONTO as for
//                                                 grava; prints "feito"
//   krav_auxiliar balcao-exclui DIR MODO PONTO -> deletes sale 120 (type 1,
//                                                 client 5) of branch 1 as an
//                                                 incomplete sale (MODO "nota")
//                                                 or a document on approval
//                                                 ("condicional"); PONTO as for
//                                                 grava ("duplicatas", "itens",
//                                                 "estoque", "excvenda",
//                                                 "cabecalho"); prints "feito"
//   krav_auxiliar balcao-transfere DIR N       -> N till handovers from user A
//                                                 (password "a") to B ("b");
//                                                 prints "feita" for each
//   krav_auxiliar caixa-cancela DIR PONTO      -> cancels the till's sale 120
//                                                 (type 1, client 5) of branch
//                                                 1, invoicing mode; PONTO as
//                                                 for grava ("duplicatas",
//                                                 "itens", "cabecalho");
//                                                 prints "feito"
//   krav_auxiliar tef-paga DIR PONTO          -> a card payment of 10,50 through
//                                                 GP1's folders, then its
//                                                 confirmation; PONTO "aprovado"
//                                                 (approved, nothing printed) or
//                                                 "cupom" (the coupon closed,
//                                                 the receipt not yet); prints
//                                                 "feito"
//   krav_auxiliar caixa-cancela-item DIR PONTO -> cancels item 2 of that sale
//                                                 outside the coupon; PONTO
//                                                 "item", "confirma"; prints
//                                                 "feito"
//   krav_auxiliar exclui-item DIR NOTA ITEM PONTO -> deletes item ITEM of
//                                                 invoice NOTA (type 1, client
//                                                 5) of branch 1 under
//                                                 alteration, answering yes;
//                                                 PONTO as for grava; prints
//                                                 "excluido"
//   krav_auxiliar retorno DIR NOTA ORIGEM QTD PONTO -> on invoice NOTA (type
//                                                 1, client 5, installation 1)
//                                                 includes an item returning
//                                                 QTD from processing origin
//                                                 ORIGEM (item 1) and confirms
//                                                 it; PONTO as for grava;
//                                                 prints "gravada" or "parada"
//   krav_auxiliar marca DIR NOTA PONTO         -> marks invoice NOTA (type 1,
//                                                 client 5) of branch 1 as
//                                                 delivered from the list's
//                                                 pop-up; PONTO as for grava;
//                                                 prints "marcada" or "parada"
//   krav_auxiliar descricao DIR NOTA ITEM TEXTO PONTO -> changes the description
//                                                 of item ITEM of invoice NOTA
//                                                 (type 1, client 5) of branch
//                                                 1 to TEXTO from the item
//                                                 list's pop-up; PONTO as for
//                                                 grava; prints "corrigida" or
//                                                 "parada"
//   krav_auxiliar transfere DIR NUMERO PONTO   -> writes the counterpart of
//                                                 transfer NUMERO (branch 1,
//                                                 type 1, client 7, entered
//                                                 15/03/2024, goods leaving:
//                                                 parameter 69) into deposit
//                                                 3; PONTO as for grava
//                                                 ("valoriza"); prints
//                                                 "transferida" or "parada"
//   krav_auxiliar grava-pedido DIR NUMERO PONTO -> alters and saves order
//                                                 NUMERO (branch 1, sales,
//                                                 client 5; installation 185);
//   krav_auxiliar cancela-pedido DIR NUMERO PONTO -> cancels its inclusion;
//                                                 PONTO as for grava; both
//                                                 print "feito" or "parada"
//   krav_auxiliar grava-item DIR NUMERO PONTO  -> adds item 3 to order NUMERO;
//   krav_auxiliar exclui-item-pedido DIR NUMERO PONTO -> deletes its item 2;
//                                                 both as grava-pedido
//   krav_auxiliar duplicatas-cupom DIR PONTO   -> installation 132: "Gravar" on till
//                                                 sale 120 (client 5, 10/03/2026,
//                                                 term 2), its at-sight receivable
//                                                 settled, then the closing's
//                                                 writes; PONTO as for grava
//                                                 ("grupo:duplicatas"); prints
//                                                 "feito"
//   krav_auxiliar gera-pedido-os DIR NUMERO PONTO -> branch 1: "Gerar Pedido" on
//                                                 service order NUMERO (seller 3,
//                                                 carrier 0, term 1, replacing
//                                                 its order); PONTO as for grava;
//                                                 prints "feito" or "parada"
//   krav_auxiliar exclui-os DIR NUMERO PONTO   -> deletes service order NUMERO
//                                                 with its items; as gera-pedido-os
//   krav_auxiliar inclui-vales DIR N           -> branch 1: N delivery vouchers
//                                                 included, each with one item
//                                                 of order 1 and saved; prints
//                                                 "feito" (or "parada" at the
//                                                 first refusal)
//   krav_auxiliar inclui-orcamento DIR N       -> branch 1: includes a quote,
//                                                 saves N items of product 1
//                                                 and leaves one more typed
//                                                 and unsaved; prints
//                                                 "travado" with the quote's
//                                                 number and waits to be
//                                                 killed
//   krav_auxiliar recibo DIR NUMERO SEQ        -> prints "recibo:N", the
//                                                 receipt number of settlement
//                                                 SEQ of receivable NUMERO of
//                                                 client 7 (taken when it has
//                                                 none)
#include "auxiliar/tabelas_teste.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/dialeto.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/modulos/dm_clifor.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "data/modulos/dm_movped.h"
#include "invoicing/gravacao/gravacao_nota.h"
#include "invoicing/tela/movfatura_logica.h"
#include "invoicing/itens/exclusao_item.h"
#include "invoicing/itens/retorno_beneficiamento.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/correcoes_nota.h"
#include "invoicing/tela/popup_lista_notas.h"
#include "orders/movpedidos_logica.h"
#include "orders/orcamentos/cadastro_orcamento.h"
#include "orders/orcamentos/ordem_servico.h"
#include "orders/orcamentos/tabelas_orcamentos.h"
#include "orders/orcamentos/vales_entrega.h"
#include "orders/inclusao_pedido.h"
#include "orders/faturamento_pedido.h"
#include "orders/comandos_pedido.h"
#include "orders/ordem_producao_pedido.h"
#include "invoicing/inclusao/numeracao_nota.h"
#include "invoicing/inclusao/tabelas_fatura.h"
#include "pos/frente_caixa.h"
#include "pos/itens_caixa.h"
#include "pos/duplicatas_cupom.h"
#include "pos/cancelamento_caixa.h"
#include "pos/tef_configuracao.h"
#include "pos/tef_troca.h"
#include "pos/operacoes_balcao.h"
#include "products/tabelas_produtos.h"
#include "products/tabelas_estoque.h"
#include "products/transferencia.h"
#include "invoicing/beneficiamento/manutencao_nota_simples.h"
#include "invoicing/mao_de_obra/nota_mao_de_obra.h"
#include "receivables/cadastro_duplicatas.h"
#include "receivables/consulta_vencimento.h"
#include "receivables/exclusao_baixa.h"
#include "receivables/gravacao_baixa.h"
#include "receivables/recibo_baixa.h"
#include "receivables/tabelas_receber.h"
#include "nfe/acoes_nfe.h"
#include "nfe/edi_notas.h"
#include "nfe/estorno_nfe.h"
#include "nfe/inutilizacao_nfe.h"
#include "services/copia.h"
#include "services/log_sistema.h"
#include "print/TfoTipoImpr.h"
#include "print/motor_impressao.h"
#include "receivables/boletos_texto.h"
#include "receivables/tabelas_receber.h"

#include <QApplication>
#include <QCoreApplication>
#include <csignal>
#include <functional>
#include <optional>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace krav;

static int executa(const QCoreApplication& app);

namespace {

// A station of these tests has no one to answer: a question is printed and
// refused, so the test sees it.
class SemResposta : public Dialogos {
public:
    Botao mensagem(const Pergunta& p) override
    {
        std::printf("pergunta %s\n", qPrintable(p.texto));
        std::fflush(stdout);
        return Botao::Cancelar;
    }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }
};

// Every question answered "Sim" (the service-order station's replacing
// and deleting questions).
class SimATudo : public Dialogos {
public:
    Botao mensagem(const Pergunta&) override { return Botao::Sim; }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }
};

// A station waiting on another: the held-row question is answered "try
// again" after a pause; any other question is printed and refused, and a
// dialog is closed.
class Espera : public Dialogos {
public:
    Botao mensagem(const Pergunta& p) override
    {
        if (p.texto == QStringLiteral("Existe outro usuário alterando este registro")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return Botao::Ok;
        }
        std::printf("pergunta %s\n", qPrintable(p.texto));
        std::fflush(stdout);
        return Botao::Cancelar;
    }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return {}; }
    int executa(QDialog&) override { return 0; }
};

// Says yes to every question and types `texto` into every input box.
class Afirma : public Dialogos {
public:
    explicit Afirma(QString texto = QString()) : texto_(std::move(texto)) {}
    Botao mensagem(const Pergunta& p) override { return p.botoes & Botao::Sim ? Botao::Sim : Botao::Ok; }
    std::optional<QString> entrada(const QString&, const QString&, const QString&, bool) override { return texto_; }
    int executa(QDialog&) override { return 0; }

private:
    QString texto_;
};

void preparaFilial()
{
    instalaDialogos(std::make_unique<SemResposta>());
    contexto().FilialAtual = 1;
    registraTabelasFilial();
    DMFilial().TFilial.Open();
    DMFilial().PosicionaFilial(1);
}

/// The till of branch 1 in invoicing mode, installation 1, with the tables
/// its sale, items and cancel use.
void preparaCaixa()
{
    preparaFilial();
    registraTabelasFatura();
    registraTabelasMovPed();
    registraTabelasProdutos();
    Contexto& c = contexto();
    c.FilialAtualTexto = QStringLiteral("1");
    c.ModoFaturamento = QStringLiteral("FAT");
    c.FatModNf = 1;
}

/// Dies at once ("mata:PONTO") or pauses 2 s ("pausa:PONTO") at a named
/// point of a document's write.
std::function<void(const char*)> marcoDaEstacao(const QString& ponto)
{
    return [ponto](const char* nome) {
        if (ponto == QStringLiteral("mata:") + QLatin1String(nome)) {
            std::fflush(stdout);
            std::raise(SIGKILL);
        }
        if (ponto == QStringLiteral("espera:") + QLatin1String(nome)) {
            std::puts("espera");
            std::fflush(stdout);
            std::string linha;
            std::getline(std::cin, linha);
        }
        if (ponto == QStringLiteral("pausa:") + QLatin1String(nome)) {
            std::puts("pausa");
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
    };
}

/// The invoice list of branch 1 standing on invoice `numero` (type 1,
/// client 5), in invoicing mode with `ponto` as the write's stop; false
/// ("ausente") when there is none.
bool notaNaLista(int numero, const QString& ponto)
{
    contexto().ModoFaturamento = QStringLiteral("FAT");
    contexto().FatModNf = 1;
    servicosGravacaoNota().marco = marcoDaEstacao(ponto);
    Table& notas = DMMovPed().TNotas;
    notas.Open();
    if (notas.Locate(QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor"), {1, numero, 1, 5}))
        return true;
    std::puts("ausente");
    return false;
}

/// The order screen's logic of a station of branch 1 on installation 7:
/// the system `sistema`, every password granted, `ponto` as the write's stop.
struct EstacaoPedidos {
    TelaMovPedidosSemJanela tela;
    MovPedidosLogica logica;
    EstacaoPedidos(const QString& sistema, const QString& ponto, std::unique_ptr<Dialogos> respostas)
        : logica(tela, DMMovPed())
    {
        preparaFilial();
        instalaDialogos(std::move(respostas));
        contexto().FatModNf = 7;
        contexto().SistemaPedido = sistema;
        logica.autorizaSenha = [](int) { return true; };
        logica.marco = marcoDaEstacao(ponto);
    }
    ~EstacaoPedidos()
    {
        DMMovPed().TPdcps.Close();
        DMMovPed().QPdcps.Close();
        liberaDMMovPed();
        liberaDMFilial();
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Slips are laid out with fonts: that station needs the GUI application.
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && std::string(argv[1]) == "boletos")
        app = std::make_unique<QApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    const int r = executa(*app);
    fechaBancos();
    return r;
}

static int executa(const QCoreApplication& app)
{
    const QStringList a = app.arguments();
    if (a.size() < 3)
        return 2;
    teste::defineTabelasTeste();
    registraTabelasFilial();
    registraTabelasClifor();
    try {
        defineBancoEmpresa(abreBancoDoDiretorio(a[2]));
        if (a[1] == "trava" || a[1] == "trava-duplicata" || a[1] == "trava-ms") {
            // A receivable of client 7 of branch 1 entered on 2026-02-01 by
            // its number, or any row by its key values (integers, dates as
            // yyyy-MM-dd); "trava-ms" lets it go by itself after MS
            // milliseconds, as a station whose commit is just giving its
            // locks back.
            const bool duplicata = a[1] == "trava-duplicata";
            const bool porTempo = a[1] == "trava-ms";
            const int primeiro = porTempo ? 5 : 4;
            if (duplicata)
                registraTabelasReceber();
            if (porTempo) {
                registraTabelasEstoque();
                registraTabelasProdutos();
            }
            Table t(duplicata ? QStringLiteral("Duplicat") : a[primeiro - 1]);
            t.Open();
            QVariantList chave;
            if (duplicata)
                chave = {1, QStringLiteral("0"), 7, a[3], QDate(2026, 2, 1)};
            for (int i = primeiro; !duplicata && i < a.size(); ++i) {
                const QDate d = QDate::fromString(a[i], Qt::ISODate);
                chave << (d.isValid() ? QVariant(d) : QVariant(a[i].toLongLong()));
            }
            if (!t.FindKey(chave)) {
                std::puts("ausente");
                return 3;
            }
            t.Edit();
            std::puts("travado");
            std::fflush(stdout);
            if (porTempo) {
                std::this_thread::sleep_for(std::chrono::milliseconds(a[3].toInt()));
            } else {
                std::string linha;
                std::getline(std::cin, linha);
            }
            t.Cancel();
            if (porTempo) {
                std::puts("livre");
                std::fflush(stdout);
            }
            return 0;
        }
        if (a[1] == "log") {
            Transacao tr(bancoEmpresa());
            for (int i = 4; i < a.size(); ++i)
                GravaLogSistema(1, QStringLiteral("FoMovFatura"), QStringLiteral("I"), a[3], a[i], QStringLiteral("Nota"),
                                QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
            std::puts("travado");
            std::fflush(stdout);
            std::string linha;
            std::getline(std::cin, linha);
            tr.confirma();
            return 0;
        }
        if (a[1] == "numera") {
            preparaFilial();
            std::puts("pronto");
            std::fflush(stdout);
            std::string linha;
            std::getline(std::cin, linha);
            const int n = a[3].toInt();
            for (int i = 0; i < n; ++i) {
                const int modo = i % 2;
                std::printf("%d:%d\n", modo, ProximoNumeroNota(modo));
            }
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "caixa") {
            preparaFilial();
            registraTabelasFatura();
            Contexto& c = contexto();
            c.FilialAtualTexto = QStringLiteral("1");
            c.ModoFaturamento = QStringLiteral("FAT");
            c.SubModoFaturamento = QStringLiteral("NFS");
            c.FatModNf = 1;
            TelaFrenteCaixaSemJanela tela;
            tela.vend1 = 3;
            FrenteCaixa caixa(tela);
            caixa.marco = marcoDaEstacao(a[3]);
            caixa.PreparaNovaVenda();
            std::printf("numero:%d\n", caixa.numero());
            std::fflush(stdout);
            tela.cliente = 5;
            bancoEmpresa().garanteTabela(QStringLiteral("Notai"));
            tela.aoMostrarItens = [&] {
                caixa.marco = nullptr;  // the next sale's number is not watched
                // One item sold, so the sale is not removed as left empty.
                const QVariantMap& v = caixa.cabecalho();
                bancoEmpresa().executa(QStringLiteral("INSERT INTO Notai (Filial, Num_Nota, Tipo_Nota, Cod_Clifor, DT_ENTRADA, "
                                                      "Num_Item) VALUES (?, ?, ?, ?, ?, 1)"),
                                       {v.value(QStringLiteral("Filial")), v.value(QStringLiteral("Num_Nota")),
                                        v.value(QStringLiteral("Tipo_Nota")), v.value(QStringLiteral("Cod_Clifor")),
                                        v.value(QStringLiteral("Dt_Entrada"))});
            };
            if (a[4] == QLatin1String("vende")) {
                caixa.BtnProdutosClick();
                std::puts("vendida");
            } else {
                caixa.Button2Click();
                std::puts("saiu");
            }
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "caixa-itens") {
            preparaCaixa();
            EstadoVendaCaixa estado;
            estado.GvOperacao = QStringLiteral("I");
            TelaItensCaixaSemJanela tela;
            ItensFrenteCaixa v(tela, estado, 120, 5);
            v.autorizaSenha = [](int) { return true; };
            v.calculaImpostos = [] { DMMovPed().TNotai[QStringLiteral("BT_ICMS")].SetValue(
                                         DMMovPed().TNotai[QStringLiteral("Quantidade")].AsFloat() * 10); };
            v.custoItem = [] {};
            v.marco = marcoDaEstacao(a[3]);
            // The finish's dialogs: transport confirmed as it stands; a
            // labour line of 30.00 where the branch asks for labour.
            v.transporte = [](DadosTransporte&) { return true; };
            v.maoDeObra = [] { return std::optional<MaoDeObraCaixa>(MaoDeObraCaixa{Moeda::deDouble(30), 99, QStringLiteral("SERVICO")}); };
            bool ok = false;
            if (a[4] == QLatin1String("item")) {
                v.NovoItemVenda();
                v.item().referencia = QStringLiteral("10");
                v.item().quantidade = 6;
                ok = v.FormKeyPress();
            } else {
                ok = v.btnFinalizarClick() == FimVenda::Finalizada;
            }
            std::puts(ok ? "feito" : "falhou");
            std::fflush(stdout);
            liberaDMMovPed();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "duplicatas-cupom") {
            preparaFilial();
            contexto().FatModNf = 132;
            DadosFechamentoCupom dados;
            dados.filial = 1;
            dados.numNota = 120;
            dados.cliente = 5;
            dados.entrada = QDate(2026, 3, 10);
            dados.totalNota = Moeda::deInteiro(110);
            dados.codPrazo = 2;
            EscritasFechamento escritas;
            DuplicatasCupom d(bancoEmpresa(), dados, escritas);
            d.baixaEntrada = [](const LinhaDuplicataCupom& l) {
                return std::optional<BaixaEntradaCupom>(BaixaEntradaCupom{11, 12, {{1, l.parcela.valor}}});
            };
            const bool ok = d.btGravarClick();
            escritas.grava(bancoEmpresa(), marcoDaEstacao(a[3]));
            std::puts(ok ? "feito" : "falhou");
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "tef-paga") {
            // A card payment of 10,50 through GP1 as the closing screen
            // asks it, its receipt's confirmation after the coupon.
            instalaDialogos(std::make_unique<SemResposta>());
            ConfiguracaoTef() = TTEF();
            ConfiguracaoTef().Gerenciador = QStringLiteral("GP1");
            TrocaTef t(QStringLiteral("GP1"));
            t.tempos = {10, 40, 50, 10, 10, 10, 100};
            const auto marco = marcoDaEstacao(a[3]);
            if (!t.ExecutaTransacao(QStringLiteral("CRT"), ValorFormatadoTef(Moeda::deDouble(10.5)))) {
                std::puts("falhou");
                return 0;
            }
            marco("aprovado");
            marco("cupom");
            std::puts(t.ResolvePendente(QStringLiteral("CNF")) ? "feito" : "falhou");
            std::fflush(stdout);
            return 0;
        }
        if (a[1] == "caixa-cancela-item") {
            preparaCaixa();
            const QDate entrada = bancoEmpresa()
                                      .escalar(QStringLiteral("SELECT DT_ENTRADA FROM Notas WHERE Filial = 1 AND Num_Nota = 120 "
                                                              "AND Tipo_Nota = 1 AND Cod_Clifor = 5"))
                                      .toDate();
            const ItemCancelado r = CancelaItemVenda({1, 120, 1, 5, entrada}, 2, QString(), marcoDaEstacao(a[3]));
            std::puts(r == ItemCancelado::Cancelado ? "feito" : "falhou");
            std::fflush(stdout);
            liberaDMMovPed();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "caixa-cancela") {
            preparaCaixa();
            const QDate entrada = bancoEmpresa()
                                      .escalar(QStringLiteral("SELECT DT_ENTRADA FROM Notas WHERE Filial = 1 AND Num_Nota = 120 "
                                                              "AND Tipo_Nota = 1 AND Cod_Clifor = 5"))
                                      .toDate();
            const bool ok = CancelaVendaCaixa({1, 120, 1, 5, entrada}, marcoDaEstacao(a[3]));
            std::puts(ok ? "feito" : "falhou");
            std::fflush(stdout);
            liberaDMMovPed();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "balcao-exclui") {
            // Sale 120 (type 1, client 5) of branch 1 deleted as an
            // incomplete sale ("nota") or a document on approval
            // ("condicional"), every question answered yes.
            preparaCaixa();
            instalaDialogos(std::make_unique<Afirma>());
            const QDate entrada = bancoEmpresa()
                                      .escalar(QStringLiteral("SELECT DT_ENTRADA FROM Notas WHERE Filial = 1 AND Num_Nota = 120 "
                                                              "AND Tipo_Nota = 1 AND Cod_Clifor = 5"))
                                      .toDate();
            ExclusoesBalcao e;
            e.autorizaSenha = [](int) { return true; };
            e.pedeMotivo = [](int) { return std::optional<QString>(QStringLiteral("ESTACAO")); };
            e.marco = marcoDaEstacao(a[4]);
            const DocumentoBalcao d{1, 120, 1, 5, entrada};
            const bool ok = a[3] == QLatin1String("nota") ? e.ExcluirNota(d) : e.ExcluirCondicional(d);
            std::puts(ok ? "feito" : "falhou");
            std::fflush(stdout);
            liberaDMMovPed();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "balcao-transfere") {
            // N handovers between users A and B of today, each printing
            // the Seq it took.
            preparaCaixa();
            instalaDialogos(std::make_unique<Afirma>());
            const int n = a[3].toInt();
            for (int i = 0; i < n; ++i) {
                const bool ok = ConfirmaTransferenciaCaixa({Moeda::deInteiro(10), QStringLiteral("A"), QStringLiteral("a"),
                                                            QStringLiteral("B"), QStringLiteral("b")},
                                                           QDate::currentDate(), QTime::currentTime());
                std::puts(ok ? "feita" : "falhou");
            }
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "contingencia") {
            preparaFilial();
            numeracaoNota().NumeracaoScanAtiva = true;
            std::printf("%d\n", ProximoNumeroNota(0));
            std::puts("travado");
            std::fflush(stdout);
            std::string linha;
            std::getline(std::cin, linha);
            DMFilial().TFilial.Cancel();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "grava") {
            preparaFilial();
            Contexto& c = contexto();
            c.ModoFaturamento = QStringLiteral("FAT");
            c.FatModNf = a.size() > 5 ? a[5].toInt() : 1;
            const int cliente = a.size() > 6 ? a[6].toInt() : 5;
            const QString ponto = a[4];
            servicosGravacaoNota().marco = marcoDaEstacao(ponto);
            if (ponto == QLatin1String("desfaz")) {
                Transacao t(bancoEmpresa());
                bancoEmpresa().executa(QStringLiteral("UPDATE Notas SET Loja = Loja WHERE Num_Nota < 0"));
            }
            TDMMovPed& dm = DMMovPed();
            Table& notas = dm.TNotas;
            notas.Open();
            if (!notas.Locate(QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor"), {1, a[3].toInt(), 1, cliente})) {
                std::puts("ausente");
                return 3;
            }
            notas.Edit();
            TelaMovFaturaSemJanela tela;
            MovFaturaLogica logica(tela, dm);
            logica.ModoEdicaoNota = QStringLiteral("I");
            logica.autorizaSenha = [](int) { return false; };
            logica.CabecalhoBotaoGravarClick();
            std::puts(notas.State() == dsBrowse ? "gravada" : "parada");
            std::fflush(stdout);
            liberaDMMovPed();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "transfere") {
            instalaDialogos(std::make_unique<SemResposta>());
            registraTabelasEstoque();
            registraTabelasProdutos();
            contexto().FilialAtual = 1;
            contexto().FatModNf = 1;
            marcoTransferencia() = marcoDaEstacao(a[4]);
            Table notas(QStringLiteral("Notas")), notai(QStringLiteral("Notai")), hist(QStringLiteral("HISTEST")),
                sldpr(QStringLiteral("Sldpr")), estproma(QStringLiteral("Estproma"));
            notas.Open();
            if (!notas.FindKey({1, a[3].toInt(), 1, 7, QDate(2024, 3, 15)})) {
                std::puts("ausente");
                return 3;
            }
            notas.Edit();
            const bool ok = GeraMovimentoTransferencia({3, 5152}, notas, notai, hist, sldpr, estproma, 69);
            if (ok)
                notas.Post();
            std::puts(ok ? "transferida" : "parada");
            std::fflush(stdout);
            return 0;
        }
        if (a[1] == "exclui" || a[1] == "cancela") {
            preparaFilial();
            if (!notaNaLista(a[3].toInt(), a[4]))
                return 3;
            TDMMovPed& dm = DMMovPed();
            TelaMovFaturaSemJanela tela;
            MovFaturaLogica logica(tela, dm);
            if (a[1] == "cancela") {
                dm.TNotas.Edit();
                logica.ModoEdicaoNota = QStringLiteral("I");
                logica.SaidaPermitida = true;
                logica.CabecalhoBotaoCancelarClick();
                std::puts(dm.TNotas.Locate(QStringLiteral("Filial;Num_Nota;Tipo_Nota;Cod_Clifor"), {1, a[3].toInt(), 1, 5})
                              ? "parada"
                              : "cancelada");
            } else {
                logica.ExclusaoSilenciosa = true;
                logica.BotaoExcluirClick();
                std::puts(logica.NotaExcluida ? "excluida" : "parada");
            }
            std::fflush(stdout);
            liberaDMMovPed();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "inclui-orcamento") {
            preparaFilial();
            instalaDialogos(std::make_unique<SimATudo>());
            registraTabelasOrcamentos();
            OrcamentoLogica l;
            bool ok = l.FormShow() && l.BotaoIncluirClick();
            const auto item = [&] {
                ok = ok && l.incluirItem() && l.Produtos()->Locate(QStringLiteral("Filial;Cod_Reduz"), {1, 1});
                if (ok) {
                    l.Itens()[QStringLiteral("Quantidade")].SetAsFloat(2);
                    l.Itens()[QStringLiteral("Preco_Unit")].SetAsFloat(10);
                }
            };
            for (int i = 0; ok && i < a[3].toInt(); ++i) {
                item();
                ok = ok && l.gravarItem();
            }
            item();
            if (!ok) {
                std::puts("parada");
                return 3;
            }
            std::printf("travado %d\n", l.numero());
            std::fflush(stdout);
            std::string linha;
            std::getline(std::cin, linha);
            return 0;
        }
        if (a[1] == "inclui-vales") {
            preparaFilial();
            instalaDialogos(std::make_unique<SimATudo>());
            registraTabelasOrcamentos();
            ValeLogica l;
            bool ok = l.FormShow();
            for (int i = 0; ok && i < a[3].toInt(); ++i) {
                ok = l.BotaoIncluirClick() && l.incluirItem();
                if (!ok)
                    break;
                l.Itens()[QStringLiteral("Quantidade")].SetAsFloat(1);
                l.Itens()[QStringLiteral("Preco_Unit")].SetAsFloat(2);
                l.Itens()[QStringLiteral("Num_Pedido")].SetAsInteger(1);
                l.Itens()[QStringLiteral("It_Pedido")].SetAsInteger(1);
                ok = l.gravarItem() && l.BotaoGravarClick();
            }
            std::puts(ok ? "feito" : "parada");
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "gera-pedido-os" || a[1] == "exclui-os") {
            preparaFilial();
            instalaDialogos(std::make_unique<SimATudo>());
            registraTabelasOrcamentos();
            OrdemServicoLogica l;
            l.autorizaSenha = [](int) { return true; };
            l.marco = marcoDaEstacao(a[4]);
            l.escolheGeracao = [](int) { return std::optional<EscolhaGeracaoPedido>(EscolhaGeracaoPedido{3, 0, 1}); };
            if (!l.FormShow() || !l.Lista()->Locate(QStringLiteral("Filial;Num_OS"), {1, a[3].toInt()})) {
                std::puts("ausente");
                return 3;
            }
            const bool ok = a[1] == "exclui-os" ? l.BotaoExcluirClick() : l.geraPedido() > 0;
            std::puts(ok ? "feito" : "parada");
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "grava-pedido" || a[1] == "cancela-pedido") {
            // Order NUMERO (branch 1, sales, client 5): "grava-pedido" alters
            // it on installation 185 (OBSER1 "MUDADO") and saves it;
            // "cancela-pedido" cancels its inclusion. PONTO as for grava.
            preparaFilial();
            contexto().FatModNf = 185;
            contexto().SistemaPedido = QStringLiteral("0");
            registraTabelasMovPed();
            TDMMovPed& dm = DMMovPed();
            TelaMovPedidosSemJanela tela;
            MovPedidosLogica logica(tela, dm);
            logica.autorizaSenha = [](int) { return true; };
            logica.marco = marcoDaEstacao(a[4]);
            Table& h = dm.TPdcps;
            h.Open();
            if (!h.Locate(QStringLiteral("Filial;SISTEMA;Num_PdCp;Cod_Clifor"), {1, QStringLiteral("0"), a[3].toInt(), 5})) {
                std::puts("ausente");
                return 3;
            }
            bool ok = false;
            if (a[1] == "grava-pedido") {
                logica.AcaoPedido = QStringLiteral("A");
                h.Edit();
                h[QStringLiteral("OBSER1")].SetAsString(QStringLiteral("MUDADO"));
                ok = logica.btnGravarPedidoClick();
            } else {
                logica.AcaoPedido = QStringLiteral("I");
                ok = logica.btnCancelarPedidoClick();
            }
            std::puts(ok ? "feito" : "parada");
            std::fflush(stdout);
            h.Close();
            liberaDMMovPed();
            liberaDMFilial();
            return ok ? 0 : 4;
        }
        if (a[1] == "inclui-pedido") {
            // "inclui-pedido EMPRESA N SISTEMA PONTO": N orders of client 5
            // included one after the other on "Incluir" (branch 1,
            // installation 7), each header left at once; prints
            // "numero:N" per order. PONTO as for grava, and "espera:dialogo"
            // holds the inclusion dialog open (printing "travado").
            EstacaoPedidos e(a[4], a[5], std::make_unique<Espera>());
            TDMMovPed& dm = DMMovPed();
            BarraPedidos barra(e.logica, e.tela, dm);
            const QString ponto = a[5];
            barra.dialogoInclusao = [ponto](int numero, const QString&) {
                if (ponto == QStringLiteral("espera:dialogo")) {
                    std::puts("travado");
                    std::fflush(stdout);
                    std::string linha;
                    std::getline(std::cin, linha);
                }
                return std::optional<EscolhaInclusaoPedido>(EscolhaInclusaoPedido{numero, 5});
            };
            int feitos = 0;
            for (int i = 0; i < a[3].toInt(); ++i) {
                if (!barra.BotaoIncluirClick())
                    break;
                std::printf("numero:%d\n", int(dm.TPdcps[QStringLiteral("Num_PdCp")].AsInteger()));
                std::fflush(stdout);
                dm.TPdcps.Cancel();
                ++feitos;
            }
            return feitos == a[3].toInt() ? 0 : 4;
        }
        if (a[1] == "cancela-saldo-pedido" || a[1] == "estorna-itens-pedido" || a[1] == "gera-ordem-producao") {
            // Order NUMERO (branch 1, sales, client 5): "cancela-saldo-pedido"
            // cancels its open balance, "estorna-itens-pedido" reverses items
            // 1 to 3, answering yes; "gera-ordem-producao" writes production
            // order 41 of its item 3 (product 10, sheet "01", 5 pieces,
            // installation 7) over the one there. PONTO as for grava.
            preparaFilial();
            instalaDialogos(std::make_unique<Afirma>());
            contexto().FatModNf = 7;
            registraTabelasMovPed();
            Banco& b = bancoEmpresa();
            ServicosComandosPedido s;
            s.autorizaSenha = [](int) { return true; };
            s.temDireito = [](const QString&) { return true; };
            s.marco = marcoDaEstacao(a[4]);
            const ChavePedido k{1, QStringLiteral("0"), a[3].toInt(), 5};
            bool ok = false;
            if (a[1] == "cancela-saldo-pedido") {
                ok = CancelaPedido(b, k, s);
            } else if (a[1] == "estorna-itens-pedido") {
                ok = EstornaItensPedido(b, k, {1, 2, 3}, s).value_or(0) > 0;
            } else {
                ItemOrdemProducao it;
                it.filial = 1;
                it.cliente = 5;
                it.pedido = k.numero;
                it.sequencia = 3;
                it.produto = 10;
                it.complFicha = QStringLiteral("01");
                it.quantidade = 5;
                DialogosComponentes d;
                if (const auto plano = MontaPlanoOrdem(b, it, 41, 7, d)) {
                    Transacao t(b);
                    GravaPlanoOrdem(b, *plano, 7, s.marco);
                    t.confirma();
                    ok = true;
                }
            }
            std::puts(ok ? "feito" : "parada");
            std::fflush(stdout);
            return ok ? 0 : 4;
        }
        if (a[1] == "fatura-pedido" || a[1] == "exclui-pedido") {
            // Order NUMERO (branch 1, sales, client 5, installation 7):
            // "fatura-pedido" invoices its open balance (the invoice
            // screen's save left out), "exclui-pedido" deletes it, answering
            // yes. PONTO as for grava.
            EstacaoPedidos e(QStringLiteral("0"), a[4], std::make_unique<Afirma>());
            TDMMovPed& dm = DMMovPed();
            Query& lista = dm.QPdcps;
            lista.SetSQL(QStringLiteral("SELECT Filial, SISTEMA AS Sistema, Num_PdCp AS Num_Pdcp, Cod_Clifor FROM Pdcps "
                                        "WHERE Num_PdCp = :N"));
            lista.ParamByName(QStringLiteral("N"), a[3].toInt());
            lista.Open();
            bool ok = false;
            if (a[1] == "fatura-pedido") {
                FaturamentoPedido f(e.logica, e.tela, dm);
                f.calculaImpostosItem = [] {};
                f.custoItemNota = [] {};
                f.gravaNota = [] { return true; };
                ok = f.BotaoFaturarClick();
            } else {
                BarraPedidos barra(e.logica, e.tela, dm);
                ok = barra.BotaoExcluirClick();
            }
            std::puts(ok ? "feito" : "parada");
            std::fflush(stdout);
            return ok ? 0 : 4;
        }
        if (a[1] == "grava-item" || a[1] == "exclui-item-pedido") {
            // Order NUMERO (branch 1, sales, client 5, installation 1) in
            // alteration: "grava-item" adds item 3 (1 of product 10 at
            // 12.00), "exclui-item-pedido" deletes item 2, answering yes.
            // PONTO as for grava.
            preparaFilial();
            instalaDialogos(std::make_unique<Afirma>());
            contexto().FatModNf = 1;
            contexto().SistemaPedido = QStringLiteral("0");
            registraTabelasMovPed();
            TDMMovPed& dm = DMMovPed();
            TelaMovPedidosSemJanela tela;
            MovPedidosLogica logica(tela, dm);
            logica.autorizaSenha = [](int) { return true; };
            logica.marco = marcoDaEstacao(a[4]);
            logica.AcaoPedido = QStringLiteral("A");
            Table& h = dm.TPdcps;
            h.Open();
            const QVariantList chave{1, QStringLiteral("0"), a[3].toInt(), 5};
            if (!h.Locate(QStringLiteral("Filial;SISTEMA;Num_PdCp;Cod_Clifor"), chave)) {
                std::puts("ausente");
                return 3;
            }
            h.Edit();
            Table& i = dm.TPdcpi;
            i.SetFiltroIgual({QStringLiteral("Filial"), QStringLiteral("SISTEMA"), QStringLiteral("Num_Pdcp"),
                              QStringLiteral("Cod_Clifor")},
                             chave);
            i.Open();
            bool ok = false;
            if (a[1] == "grava-item") {
                dm.TEstProma.Open();
                dm.TEstProma.Locate(QStringLiteral("Filial;Cod_Reduz"), {1, 10});
                i.Append();
                i[QStringLiteral("Filial")].SetAsInteger(1);
                i[QStringLiteral("SISTEMA")].SetAsString(QStringLiteral("0"));
                i[QStringLiteral("Num_Pdcp")].SetAsInteger(a[3].toInt());
                i[QStringLiteral("Cod_Clifor")].SetAsInteger(5);
                i[QStringLiteral("Num_Item")].SetAsInteger(3);
                i[QStringLiteral("Sequencia")].SetAsInteger(3);
                logica.AcaoItem = QStringLiteral("I");
                logica.DBEditCodRedChange();
                i[QStringLiteral("QUANTIDADE")].SetAsFloat(1);
                i[QStringLiteral("PRECO_UNIT")].SetAsFloat(12);
                ok = logica.btnGravarItensClick();
            } else {
                ok = i.Locate(QStringLiteral("Num_Item"), 2) && logica.btnExcluirItensClick();
            }
            std::puts(ok ? "feito" : "parada");
            std::fflush(stdout);
            if (h.State() != dsBrowse)
                h.Cancel();
            liberaDMMovPed();
            liberaDMFilial();
            return ok ? 0 : 4;
        }
        if (a[1] == "exclui-item" || a[1] == "marca") {
            preparaFilial();
            instalaDialogos(std::make_unique<Afirma>());
            const bool item = a[1] == "exclui-item";
            if (!notaNaLista(a[3].toInt(), a[item ? 5 : 4]))
                return 3;
            TDMMovPed& dm = DMMovPed();
            TelaMovFaturaSemJanela tela;
            MovFaturaLogica logica(tela, dm);
            logica.temPermissao = [](const QString&, bool) { return true; };
            bool ok = false;
            if (item) {
                dm.TNotai.Open();
                logica.ModoEdicaoNota = QStringLiteral("A");
                ok = dm.TNotai.Locate(QStringLiteral("Num_Item"), a[4].toInt()) && ExcluiItemCorrente(logica);
                std::puts(ok ? "excluido" : "parada");
            } else {
                JanelaFaturaLogica janela(logica, dm);
                ok = PopupListaNotas(janela).marcaEntrega(true);
                std::puts(ok ? "marcada" : "parada");
            }
            std::fflush(stdout);
            liberaDMMovPed();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "descricao") {
            preparaFilial();
            instalaDialogos(std::make_unique<Afirma>(a[5]));
            if (!notaNaLista(a[3].toInt(), a[6]))
                return 3;
            TDMMovPed& dm = DMMovPed();
            TelaMovFaturaSemJanela tela;
            MovFaturaLogica logica(tela, dm);
            logica.temPermissao = [](const QString&, bool) { return true; };
            JanelaFaturaLogica janela(logica, dm);
            dm.TNotai.Open();
            const bool ok = dm.TNotai.Locate(QStringLiteral("Num_Item"), a[4].toInt())
                            && CorrecoesNota(janela).AlterarDescriodoItem1Click();
            std::puts(ok ? "corrigida" : "parada");
            std::fflush(stdout);
            liberaDMMovPed();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "retorno") {
            preparaFilial();
            registraTabelasMovPed();
            registraTabelasProdutos();
            if (!notaNaLista(a[3].toInt(), a[6]))
                return 3;
            TDMMovPed& dm = DMMovPed();
            dm.TNotas.Edit();
            dm.TNotai.Open();
            TelaMovFaturaSemJanela tela;
            tela.unidade = QStringLiteral("UN");
            tela.ncm = QStringLiteral("12345678");
            MovFaturaLogica logica(tela, dm);
            logica.ModoEdicaoNota = QStringLiteral("I");
            logica.MaxItensNota = 30;
            logica.autorizaSenha = [](int) { return false; };
            logica.custoItemNota = [] {};
            logica.calculaImpostosItem = [&dm] {
                Table& i = dm.TNotai;
                i[QStringLiteral("BT_ICMS")].SetAsFloat(i[QStringLiteral("QUANTIDADE")].AsFloat() *
                                                        i[QStringLiteral("PRECO_UNIT")].AsFloat());
            };
            logica.ListaBotaoIncluirClick();
            RetornoBeneficiamento r(logica);
            r.TabSheet7Show();
            bool ok = false;
            for (int k = 0; k < int(r.remessas().size()); ++k)
                if (r.remessas()[size_t(k)].oNumNota == a[4].toInt()) {
                    r.DBEdit23Change(k);
                    dm.TNotai[QStringLiteral("QUANTIDADE")].SetAsFloat(a[5].toDouble());
                    ok = r.btnGravaBenefClick();
                }
            std::puts(ok ? "gravada" : "parada");
            std::fflush(stdout);
            dm.TNotas.Cancel();
            liberaDMMovPed();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "anula" || a[1] == "estorna") {
            preparaFilial();
            instalaDialogos(std::make_unique<Afirma>(QStringLiteral("motivo do estorno")));
            defineEscolhaUnica([](const PedidoEscolhaUnica&) { return std::optional<QString>(QStringLiteral("51")); });
            if (!notaNaLista(a[3].toInt(), a[4]))
                return 3;
            TDMMovPed& dm = DMMovPed();
            TelaMovFaturaSemJanela tela;
            MovFaturaLogica logica(tela, dm);
            logica.temPermissao = [](const QString&, bool) { return true; };
            if (a[1] == "anula") {
                btnAnularCancelarNfeClick(logica);
                std::puts(logica.NotaExcluida ? "anulada" : "parada");
            } else {
                BotaoEstornoNFeClick(logica);
                std::printf("numero:%d\n", int(dm.TNotas[QStringLiteral("Num_Nota")].AsInteger()));
            }
            std::fflush(stdout);
            liberaDMMovPed();
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "edi") {
            preparaFilial();
            OpcoesEdi o;
            o.destino = DestinoEdi(a[3].toInt());
            o.cliente = 5;
            o.inicio = QDate(2026, 3, 1);
            o.fim = QDate(2026, 3, 31);
            o.notaInicial = 4700;
            const QString pasta = a[4];
            o.escolheArquivo = [pasta](const QString& nome) { return std::optional<QString>(pasta + u'/' + nome); };
            o.marco = marcoDaEstacao(a[5]);
            std::printf("marcadas:%d\n", GeraArquivoEdi(bancoEmpresa(), o).marcadas);
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "firma") {
            preparaFilial();
            servicosGravacaoNota().marco = marcoDaEstacao(a[3]);
            std::printf("codigo:%d\n", InutilizacaoNfeLogica::CodigoFirma(1));
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "companheira") {
            preparaFilial();
            contexto().FatModNf = 8;
            servicosGravacaoNota().marco = marcoDaEstacao(a[4]);
            EntradaNotaMaoDeObra e;
            e.origem = {1, a[3].toInt(), 1, 5, QDate::fromString(a[5], Qt::ISODate)};
            e.fatModNf = 8;
            e.itens = true;
            e.total = Moeda::deInteiro(300);
            std::puts(GravaNotaMaoDeObra(bancoEmpresa(), e) ? "gravada" : "parada");
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "baixa") {
            preparaFilial();
            contexto().SistemaDuplicata = QStringLiteral("0");
            instalaDialogos(std::make_unique<Espera>());
            marcoBaixa() = marcoDaEstacao(a[4]);
            const QDate dia(2026, 3, 10);
            BaixaPreparada p;
            p.duplicata = {1, QStringLiteral("0"), 7, a[3], QDate(2026, 2, 1)};
            p.principal = {{QStringLiteral("DATA_PAG"), dia}, {QStringLiteral("VALOR"), 60.0}, {QStringLiteral("Cod_Histo"), 1}};
            p.seguintes = {{{QStringLiteral("DATA_PAG"), dia}, {QStringLiteral("VALOR"), 10.0}, {QStringLiteral("Cod_Histo"), 1}}};
            p.cheque = QVariantMap{{QStringLiteral("Filial"), 1}, {QStringLiteral("Documento"), a[3]}, {QStringLiteral("Valor"), 60.0}};
            LoteBaixa l;
            l.filial = 1;
            l.numLote = 20260310;
            l.dtMovim = dia;
            for (int dc : {1, 0})
                l.linhas.push_back({{QStringLiteral("Filial"), 1}, {QStringLiteral("Num_Lote"), 20260310},
                                    {QStringLiteral("Tipo_Lote"), 6}, {QStringLiteral("DOCUMENTO"), a[3]},
                                    {QStringLiteral("D_C"), dc}, {QStringLiteral("Cod_Clifor"), 7}});
            p.lote = l;
            const std::optional<ResultadoBaixa> r = GravaBaixa(bancoEmpresa(), p, dia);
            if (!r) {
                std::puts("parada");
                return 4;
            }
            std::printf("baixa:%d\n", r->sequencias.front());
            std::printf("autenticacao:%lld\n", static_cast<long long>(ProximoContadorReceber(bancoEmpresa(), 1, "Nro_Autent")));
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "cadastra-duplicata") {
            preparaFilial();
            registraTabelasReceber();
            contexto().SistemaDuplicata = QStringLiteral("0");
            marcoBaixa() = marcoDaEstacao(a[4]);
            CadastroDuplicatasLogica l;
            l.hoje = QDate(2026, 3, 10);
            l.abre();
            l.dialogoInclusao = [&](const QString&) { return InclusaoDocumento{7, QDate(2026, 2, 1), a[3]}; };
            l.IncluirClick();
            l.valores[QStringLiteral("VALOR")] = 80.0;
            l.valores[QStringLiteral("DATA_VEN")] = QDate(2026, 3, 10);
            l.valores[QStringLiteral("TDoc_Cod")] = 2;
            l.valores[QStringLiteral("Cod_Banco")] = 9;
            l.observacao = QStringLiteral("da outra estacao");
            if (!l.GravarClick()) {
                std::puts("parada");
                return 4;
            }
            std::puts("gravada");
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "troca-banco") {
            preparaFilial();
            registraTabelasReceber();
            marcoBaixa() = marcoDaEstacao(a[4]);
            TrocaBanco t;
            t.banco = a[3].toInt();
            for (int i = 5; i < a.size(); ++i)
                t.duplicatas.push_back({1, QStringLiteral("0"), 7, a[i], QDate(2026, 2, 1)});
            t.janela = QStringLiteral("FoConsDupliVencto");
            t.textoGeral = QStringLiteral("troca de banco");
            if (!TrocaBancoDuplicatas(bancoEmpresa(), t)) {
                std::puts("parada");
                return 4;
            }
            std::puts("trocado");
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "exclui-baixa" || a[1] == "recibo") {
            preparaFilial();
            registraTabelasReceber();
            contexto().SistemaDuplicata = QStringLiteral("0");
            const ChaveDuplicata c{1, QStringLiteral("0"), 7, a[3], QDate(2026, 2, 1)};
            if (a[1] == "recibo") {
                std::printf("recibo:%lld\n", static_cast<long long>(NumeroReciboBaixa(bancoEmpresa(), c, a[4].toInt())));
                std::fflush(stdout);
                liberaDMFilial();
                return 0;
            }
            marcoBaixa() = marcoDaEstacao(a[5]);
            ExclusaoBaixa e;
            e.duplicata = c;
            e.numSeq = a[4].toInt();
            e.excluiLote = true;
            e.janela = QStringLiteral("FoBaixaDupli");
            e.texto = QStringLiteral("Exclusao de Baixa de Duplicata ") + a[3];
            if (!ExcluiBaixa(bancoEmpresa(), e, QDate(2026, 3, 10))) {
                std::puts("parada");
                return 4;
            }
            std::puts("excluida");
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        if (a[1] == "entrega") {
            Banco& b = bancoEmpresa();
            const quint64 dono = 0xE0000000ULL + quint64(QCoreApplication::applicationPid());
            const QList<Banco::RegistroTrava> registro{
                {QStringLiteral("Pdcpi"), QStringLiteral("1|0|%1|5|%2").arg(a[3], a[4])}};
            {
                // Where locks are rows they need a commit to be seen.
                std::optional<Transacao> tr;
                if (dialeto::travasSaoLinhas(b))
                    tr.emplace(b);
                if (!b.travaRegistros(registro, dono).isEmpty()) {
                    std::puts("recusado");
                    return 4;
                }
                if (tr)
                    tr->confirma();
            }
            std::puts("travado");
            std::fflush(stdout);
            std::string linha;
            std::getline(std::cin, linha);
            b.executaPreparada(QStringLiteral("UPDATE Pdcpi SET QT_ENTREGE = ? WHERE Filial = 1 AND SISTEMA = '0' AND "
                                              "Num_Pdcp = ? AND Cod_Clifor = 5 AND Num_Item = ?"),
                               {a[5].toDouble(), a[3].toInt(), a[4].toInt()});
            b.liberaTudo(dono);
            std::puts("gravado");
            std::fflush(stdout);
            return 0;
        }
        if (a[1] == "contador") {
            const int n = a[3].toInt();
            for (int i = 0; i < n; ++i) {
                const qint64 v = bancoEmpresa().incrementaContador("Contador", {"Filial"}, {1}, "Ultimo", 1, 60000);
                std::printf("%lld\n", static_cast<long long>(v));
            }
            std::fflush(stdout);
            return 0;
        }
        // ---- processing-service invoice -------------------------------------
        //   exclui-simples DIR NOTA PONTO DATA -> deletes that document (type 1,
        //   client 5, entry DATA) of branch 1 answering yes; PONTO as for grava
        if (a[1] == "exclui-simples") {
            preparaFilial();
            instalaDialogos(std::make_unique<Afirma>());
            servicosGravacaoNota().marco = marcoDaEstacao(a[4]);
            ManutencaoNotaSimples m(bancoEmpresa());
            m.autorizaSenha = [](int) { return true; };
            const bool ok = m.exclusao({1, a[3].toInt(), 1, 5, QDate::fromString(a[5], Qt::ISODate)});
            std::puts(ok ? "excluida" : "parada");
            std::fflush(stdout);
            liberaDMFilial();
            return 0;
        }
        //   boletos DIR DE ATE PASTA -> prints, in graphic mode to PDF files in
        //   PASTA (one per slip), the slips of bank 237 of branch 1's
        //   receivables numbered DE to ATE, waiting while another station
        //   holds the bank row; prints "boletos:N" (slips marked)
        if (a[1] == "boletos") {
            // No branch cursor held open: a reader left standing would pin
            // this station's view of the database while the other writes.
            contexto().FilialAtual = 1;
            registraTabelasReceber();
            instalaDialogos(std::make_unique<Espera>());
            contexto().FatModNf = 191;  // graphic mode
            contexto().SistemaDuplicata = QStringLiteral("0");
            MotorImpressao& m = motorImpressao();
            m.tipoImpr().impressorasDoSistema = [] { return QStringList(); };
            ExecucaoBoleto e;
            e.faixas.filial = 1;
            e.faixas.duplicataInicial = a[3];
            e.faixas.duplicataFinal = a[4];
            e.faixas.emissaoInicial = e.faixas.vencimentoInicial = QDate(2000, 1, 1);
            e.faixas.emissaoFinal = e.faixas.vencimentoFinal = QDate(2100, 1, 1);
            e.escolha = EscolhaBoleto::Bradesco;
            e.destino = DestinoBoleto::PdfPorBoleto;
            e.pastaPdf = a[5];
            const ResultadoBoleto r = ExecutaBoletos(bancoEmpresa(), m, e);
            std::printf("boletos:%d\n", r.boletos);
            std::fflush(stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
    return 2;
}
