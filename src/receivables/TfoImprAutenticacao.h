#pragma once
// "Autenticação": the choice "Imprimir" ("Autenticação", "2ª Via Duplicata ")
// and the buttons "Imprimir" and "Fechar". Decisions are in
// ImprAutenticacaoLogica.

#include "receivables/autenticacao.h"

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace krav {

class TfoImprAutenticacao : public QDialog {
    Q_OBJECT
public:
    explicit TfoImprAutenticacao(ImprAutenticacaoLogica& logica, QWidget* parent = nullptr);

    QRadioButton* rbAutenticacao;
    QRadioButton* rbSegundaVia;
    QPushButton* btImprimir;
    QPushButton* btFechar;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    ImprAutenticacaoLogica& l_;
};

} // namespace krav
