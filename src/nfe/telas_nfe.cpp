/*
 * Connects the invoice windows to the rest of the program and holds two helpers for them.
 * Registration pairs each window's name with a function that creates it, the button helper builds
 * buttons whose keys pass through their parent's event filter, and the client search is bound to
 * the current branch.
 */
#include "nfe/telas_nfe.h"

#include "core/contexto.h"
#include "core/formularios.h"
#include "nfe/TfoGeraArqEDI.h"
#include "nfe/TfoGeraArquivoEDIKlin.h"
#include "nfe/TfoGeraSeiKodrima.h"
#include "nfe/TfoGeraArquivoNotasEDIUni5.h"
#include "nfe/TfoGeraArquivoSNGPC.h"
#include "nfe/TfoGeraArquivosNFe.h"
#include "nfe/TfoInutilizarNumeroNf.h"
#include "nfe/TfoPesquisaNFeReferenciada.h"
#include "print/selecao_multipla.h"
#include "ui/TFoSelecaoMultipla.h"

#include <QPushButton>

namespace krav {

// Hands over functions, not windows: each window is built, without a parent, when its function is
// called.
void registraTelasNfe()
{
    formularios().registra(QStringLiteral("TfoGeraArquivoSNGPC"), [] { return new TfoGeraArquivoSNGPC; });
    formularios().registra(QStringLiteral("TfoGeraArquivosNFe"), [] { return new TfoGeraArquivosNFe; });
    formularios().registra(QStringLiteral("TfoGeraArqEDI"), [] { return new TfoGeraArqEDI; });
    formularios().registra(QStringLiteral("TfoGeraArquivoEDIKlin"), [] { return new TfoGeraArquivoEDIKlin; });
    formularios().registra(QStringLiteral("TfoGeraSeiKodrima"), [] { return new TfoGeraSeiKodrima; });
    formularios().registra(QStringLiteral("TfoGeraArquivoNotasEDIUni5"), [] { return new TfoGeraArquivoNotasEDIUni5; });
    formularios().registra(QStringLiteral("TfoInutilizarNumeroNf"), [] { return new TfoInutilizarNumeroNf; });
    formularios().registra(QStringLiteral("TfoPesquisaNFeReferenciada"), [] { return new TfoPesquisaNFeReferenciada; });
}

// pai must not be null: its style supplies the icon, it owns the button, and its eventFilter sees
// the button's events before the button does.
QPushButton* botaoTelaNfe(QWidget* pai, const char* nome, const QString& texto, QStyle::StandardPixmap figura)
{
    auto* b = new QPushButton(QStringLiteral("  ") + texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setIcon(pai->style()->standardIcon(figura));
    // In a QDialog, push buttons are auto-default and could be pressed by Enter typed in a field;
    // TelaExportacao uses that key to move between fields.
    b->setAutoDefault(false);
    b->installEventFilter(pai);
    return b;
}

void PesquisaClienteFilial(QLineEdit* alvo)
{
    PedidoSelecaoMultipla p{QStringLiteral(" SELECT Cod_Clifor as Codigo, Nome as Descricao FROM Clifor Clifor "),
                            QStringLiteral(" Where filial = :FILIAL"), QString(), QStringLiteral("Cod_Clifor"),
                            QStringLiteral("Nome")};
    p.maximo = 1;
    // The key must match the :FILIAL placeholder in the condition above. The branch is read at
    // each call, so a later search follows a change of branch.
    p.parametros.insert(QStringLiteral("FILIAL"), contexto().FilialAtual);
    PesquisaSelecaoMultipla(nullptr, p, alvo);
}

} // namespace krav
