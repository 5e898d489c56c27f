// Examples the check must refuse: conversions to and from the toolkit's
// strings written in place; code points for matching are no such text.
void Examples() {
  QString a = QString::fromStdString(s);
  std::string b = q.toStdString();
  QString c = QString::fromUtf8(p, n);
  QByteArray d = QByteArray::fromStdString(bytes);
  QString e = QString::fromLatin1("x");
  std::u32string f = q.toStdU32String();
  // q.toStdString() in a comment converts nothing.
}
