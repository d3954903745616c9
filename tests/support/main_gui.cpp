#include <QApplication>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// LeakSanitizer cannot see a widget that nothing deletes: Qt keeps every widget in a list of its own, so
// a form left open or a widget made without a parent stays reachable to the end. Each test must leave
// behind the widgets it found, once what was handed to deleteLater is gone.
class WidgetLeakCheck : public ::testing::EmptyTestEventListener {
public:
    bool found() const { return m_found; }

private:
    void OnTestStart(const ::testing::TestInfo&) override { m_before = widgets(); }

    void OnTestEnd(const ::testing::TestInfo& test) override {
        const QSet<QWidget*> left = widgets() - m_before;
        for (QWidget* widget : left) {
            if (widget->parentWidget())
                continue; // named through its window
            m_found = true;
            std::fprintf(stderr, "%s.%s left a %s \"%s\" that nothing deletes\n", test.test_suite_name(),
                         test.name(), widget->metaObject()->className(), qPrintable(widget->objectName()));
        }
    }

    static QSet<QWidget*> widgets() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QWidgetList all = QApplication::allWidgets();
        return QSet<QWidget*>(all.begin(), all.end());
    }

    QSet<QWidget*> m_before;
    bool m_found = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    auto* check = new WidgetLeakCheck; // owned by the listeners
    ::testing::UnitTest::GetInstance()->listeners().Append(check);
    const int result = RUN_ALL_TESTS();
    return result != 0 || check->found() ? 1 : 0;
}
