/*
 * Builds the document list's pop-up menu and the one-entry column-restore menu of other grids, and
 * ties each entry to the object that carries it out. Entries are created once under fixed object
 * names; each opening asks PopupListaNotas for the state of the list and enables entries, some
 * found again by name. The NF-e actions are looked up in acoesNfeFatura() at click time, not
 * copied when the menu is built. The grid and the window logic are captured by reference, so the
 * logic must live as long as the grid's connections.
 */
#include "invoicing/tela/menu_lista_notas.h"

#include "core/formularios.h"
#include "invoicing/tela/acoes_nfe_fatura.h"
#include "invoicing/tela/clonagem_nota.h"
#include "invoicing/tela/correcoes_nota.h"
#include "invoicing/tela/exportacao_nota.h"
#include "invoicing/tela/janela_fatura_logica.h"
#include "invoicing/tela/popup_lista_notas.h"
#include "print/layouts.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

#include <memory>
#include <tuple>

namespace krav {

namespace {

// The menu `m` owns the action. The object name is the key by which the aboutToShow handler finds
// the entry again, so changing a name here means changing it there too.
QAction* item(QMenu* m, const char* nome, const QString& texto)
{
    QAction* a = m->addAction(texto);
    a->setObjectName(QString::fromLatin1(nome));
    return a;
}

} // namespace

// Meant for one call per grid: a second call would add another menu with the same object names and
// a second right-click connection.
QMenu* instalaMenuListaNotas(QTableView& grade, JanelaFaturaLogica& janela)
{
    // The grid as parent deletes the menu with itself, and lets a recursive findChild from the
    // grid reach the entries inside the submenus as well.
    auto* menu = new QMenu(&grade);
    menu->setObjectName(QStringLiteral("PopGrid"));
    MovFaturaLogica& l = janela.l;

    // Corrections of the saved document (correcoes_nota.h) and the support
    // export of it (exportacao_nota.h).
    QMenu* ajustes = menu->addMenu(QStringLiteral("Ajustes e Correções"));
    ajustes->setObjectName(QStringLiteral("AjusteseCorrees1"));
    // One CorrecoesNota serves the entries of the table below; each lambda holds a share, so it
    // lives until the last of those connections is gone.
    auto correcoes = std::make_shared<CorrecoesNota>(janela);
    for (const auto& [nome, texto, comando] :
         {std::tuple{"AjustarVendedor1", u"Alterar Vendedor", &CorrecoesNota::AjustarVendedor1Click},
          {"AjustarInscEstadualdoClienteFornecedordestaNota1", u"Ajustar Insc Estadual desta Nota",
           &CorrecoesNota::AjustarInscEstadualdoClienteFornecedordestaNota1Click},
          {"PopAjustarNotadeImportacao", u"Ajustar Nota de Importação", &CorrecoesNota::PopAjustarNotadeImportacaoClick}}) {
        QAction* a = item(ajustes, nome, QString::fromUtf16(texto));
        // `c = comando` makes a copy under a new name, because C++17 does not allow a structured
        // binding to be captured directly.
        QObject::connect(a, &QAction::triggered, &grade, [correcoes, c = comando] { ((*correcoes).*c)(); });
    }
    QAction* exporta = item(ajustes, "Exportaodenotaespecficaparaanalisetirvel1",
                            QStringLiteral("Exportação de nota específica para analise TIRVEL"));
    QObject::connect(exporta, &QAction::triggered, &grade,
                     [&janela] { ExportacaoNota(janela).Exportaodenotaespecficaparaanalisetirvel1Click(); });

    QMenu* nfe = menu->addMenu(QStringLiteral("NF-e : Opções"));
    nfe->setObjectName(QStringLiteral("NFeOpes1"));
    // Holds which member of AcoesNfeFatura to run, not the action itself, so an action installed
    // or replaced after the menu was built is still the one that runs.
    struct Repasse {
        const char* nome;
        const char16_t* texto;
        AcoesNfeFatura::Acao AcoesNfeFatura::*acao;
    };
    using A = AcoesNfeFatura;
    const Repasse repasses[] = {
        {"Mn_AnularNotaFiscal", u"Anular e Cancelar Nota Fiscal", &A::AnularCancelar},
        {"PopGerarNotaFiscalEletrnica", u"Gerar Nota Fiscal Eletrônica", &A::GerarNfe},
        {"PopConsultarDadosdaNotaEletrnica", u"Consultar Dados da Nota Eletrônica", &A::ConsultaNfe},
        {"SicronizarNfcNfe1", u"Sicronizar Nf c/ Nf-e", &A::Sincronizar},
        {"InutilizarNumeraodeNotasFiscaisNfe1", u"Inutilizar Numeração de Notas Fiscais (Nf-e)", &A::InutilizaNumeros},
    };
    for (const Repasse& r : repasses) {
        QAction* a = item(nfe, r.nome, QString::fromUtf16(r.texto));
        const auto acao = r.acao;
        // `acao` is captured by value since `repasses` is gone by the time of a click. An action
        // that is not installed makes the click do nothing.
        QObject::connect(a, &QAction::triggered, &grade, [&l, acao] {
            if (const AcoesNfeFatura::Acao& f = acoesNfeFatura().*acao)
                f(l);
        });
    }
    // Relies on the loop above having created the entry under this very name; the pointer is used
    // at once, so the two names must change together.
    nfe->findChild<QAction*>(QStringLiteral("SicronizarNfcNfe1"))
        ->setToolTip(QStringLiteral("Associa a chave de acesso e o protocolo de aut. de uso de uma nfe de mesmo numero a nota "
                                    "selecionada"));
    QAction* remover = item(menu, "RemoverChavedeAcessoeProtocolo1", QStringLiteral("Remover Chave de Acesso e Protocolo"));
    QObject::connect(remover, &QAction::triggered, &grade, [&l] {
        if (acoesNfeFatura().RemoverChave)
            acoesNfeFatura().RemoverChave(l);
    });
    menu->addSeparator();
    // The same PopupListaNotas runs the entries below and answers the aboutToShow handler, so both
    // work from one object.
    auto popup = std::make_shared<PopupListaNotas>(janela);
    QAction* duplicatas = item(menu, "ConsultaDuplicatas1", QStringLiteral("Consulta Duplicatas"));
    QObject::connect(duplicatas, &QAction::triggered, &grade, [popup] { popup->ConsultaDuplicatas1Click(); });
    QAction* ficha = item(menu, "ConsultaFichaCadastral1", QStringLiteral("Consulta Ficha Cadastral"));
    QObject::connect(ficha, &QAction::triggered, &grade, [popup] { popup->ConsultaFichaCadastral1Click(); });
    QAction* clonar = item(menu, "ClonarNotaFiscalPOutraEmpresa1", QStringLiteral("Clonar Nota Fiscal P/ Outra Empresa"));
    QObject::connect(clonar, &QAction::triggered, &grade, [&janela] { ClonagemNota(janela).ClonarNotaFiscalPOutraEmpresa1Click(); });
    QAction* certificado = item(menu, "PopEmiteCertAnaliseQuimicaNf", QStringLiteral("Imprime Certificação de Analise Quimica"));
    QObject::connect(certificado, &QAction::triggered, &grade, [popup] { popup->PopEmiteCertAnaliseQuimicaNfClick(); });
    menu->addSeparator();
    QAction* entregue = item(menu, "PopMarcarComoENTREGUE", QStringLiteral("Marcar como Entregue"));
    QAction* naoEntregue = item(menu, "PopMarcarComoNAO_ENTREGUE", QStringLiteral("Marcar como NÃO Entregue"));
    QObject::connect(entregue, &QAction::triggered, &grade, [popup] { popup->PopMarcarComoENTREGUEClick(); });
    QObject::connect(naoEntregue, &QAction::triggered, &grade, [popup] { popup->PopMarcarComoNAO_ENTREGUEClick(); });
    menu->addSeparator();
    QAction* colunas = item(menu, "ColunasdoGridRestaurarPadro1", QStringLiteral(">> Colunas do Grid - Restaurar Padrão"));
    // The erasing of the saved columns is passed as a callback, which leaves it to
    // RestauraPadraoGrade whether and when it runs.
    QObject::connect(colunas, &QAction::triggered, &grade,
                     [&janela, &grade] { janela.RestauraPadraoGrade([&grade] { ApagaColunasGrid(grade); }, false); });

    // aboutToShow comes before the menu is drawn, so the entries match the list at that moment.
    // The lambda copies the shared pointer and the action pointers; the grid cannot be copied and
    // goes by reference.
    QObject::connect(menu, &QMenu::aboutToShow, &grade, [=, &grade] {
        const EstadoPopupNotas e = popup->PopGridPopup();
        auto acao = [&](const char* nome) { return grade.findChild<QAction*>(QString::fromLatin1(nome)); };
        // An entry needs both the document's permission and an installed action: with `gerarNfe`
        // true but no GerarNfe installed, it stays grey.
        auto liga = [&](const char* nome, bool sim, AcoesNfeFatura::Acao AcoesNfeFatura::*a) {
            if (QAction* x = acao(nome))
                x->setEnabled(sim && bool(acoesNfeFatura().*a));
        };
        liga("PopConsultarDadosdaNotaEletrnica", e.consultarNfe, &A::ConsultaNfe);
        liga("PopGerarNotaFiscalEletrnica", e.gerarNfe, &A::GerarNfe);
        liga("Mn_AnularNotaFiscal", e.anular, &A::AnularCancelar);
        // These two do not depend on the selected document, so an installed action is enough.
        liga("SicronizarNfcNfe1", true, &A::Sincronizar);
        liga("InutilizarNumeraodeNotasFiscaisNfe1", true, &A::InutilizaNumeros);
        remover->setEnabled(bool(acoesNfeFatura().RemoverChave));
        // The entry opens a form by its class name, so that class must be registered as well as
        // the document fit for a certificate.
        certificado->setEnabled(e.certificado && formularios().registrado(QStringLiteral("TfoEmiteCertificadoAnalise")));
        if (QAction* imp = acao("PopAjustarNotadeImportacao"))
            imp->setEnabled(e.ajustarImportacao);
        entregue->setEnabled(e.marcarEntregue);
        naoEntregue->setEnabled(e.marcarNaoEntregue);
        duplicatas->setEnabled(formularios().registrado(QStringLiteral("TFoConsDupliVencto")));
        ficha->setEnabled(formularios().registrado(QStringLiteral("TfoInfCadastrais")));
    });
    grade.setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives this point in the viewport's coordinates, so it is mapped through
    // the viewport; through the grid itself the menu would be shifted by the headers.
    QObject::connect(&grade, &QWidget::customContextMenuRequested, menu, [menu, &grade](const QPoint& p) {
        menu->popup(grade.viewport()->mapToGlobal(p));
    });
    return menu;
}

// Uses Qt's own menu made from the widget's actions. That policy replaces the custom one set by
// instalaMenuListaNotas, so on one grid the last of the two calls decides which menu appears.
QAction* instalaRestauroColunas(QTableView& grade, JanelaFaturaLogica& janela, const char* nome, bool semMensagem)
{
    auto* a = new QAction(QStringLiteral(">> Colunas do Grid - Restaurar Padrão"), &grade);
    a->setObjectName(QString::fromLatin1(nome));
    QObject::connect(a, &QAction::triggered, &grade, [&janela, &grade, semMensagem] {
        janela.RestauraPadraoGrade([&grade] { ApagaColunasGrid(grade); }, semMensagem);
    });
    grade.addAction(a);
    grade.setContextMenuPolicy(Qt::ActionsContextMenu);
    return a;
}

} // namespace krav
