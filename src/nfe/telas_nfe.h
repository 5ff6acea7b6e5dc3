#pragma once

#include <QStyle>

class QLineEdit;
class QPushButton;
class QWidget;

namespace krav {

/// Registers the NF-e area's screens in the form registry
/// (TfoGeraArquivoSNGPC, TfoGeraArquivosNFe, TfoInutilizarNumeroNf, TfoPesquisaNFeReferenciada).
void registraTelasNfe();

/// A button of the NF-e screens: two leading blanks in its caption and
/// the shared picture; Enter reaches it as a click, never as the default.
QPushButton* botaoTelaNfe(QWidget* pai, const char* nome, const QString& texto, QStyle::StandardPixmap figura);

/// The single-pick look-up over the current branch's clients, its code
/// written into `alvo`.
void PesquisaClienteFilial(QLineEdit* alvo);

} // namespace krav
