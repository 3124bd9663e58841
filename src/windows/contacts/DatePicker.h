#pragma once

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

/// A date picker with a check box, so it can hold no date: unticked, value() is a null date.
class DatePicker final : public QWidget {
    Q_OBJECT
public:
    explicit DatePicker(QWidget *parent = nullptr);

    /// The date when ticked, a null date when not.
    QDate value() const;
    /// Ticks the box and shows the date; a null date unticks it and keeps the shown date. A date
    /// the box cannot show (before 1900 or after 2099, from an older book) is shown at the nearest
    /// end of the range but given back whole by value() until the user changes the date.
    void setValue(const QDate &date);
    /// The date shown while unticked (and taken when the box is ticked).
    void setShownDate(const QDate &date);

    QCheckBox *checkBox() const { return m_check; }
    QDateEdit *dateEdit() const { return m_edit; }

Q_SIGNALS:
    /// Enter was pressed in the picker.
    void returnPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCheckBox *m_check;
    QDateEdit *m_edit;
    QDate m_kept; ///< the date given that the box cannot show, until the user changes it
};
