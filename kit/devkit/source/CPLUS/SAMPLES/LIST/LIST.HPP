// LIST.HPP - a singly linked list template, with no library behind it.
#ifndef LIST_HPP
#define LIST_HPP

template <class T>
class List {
    struct Node {
        T value;
        Node* next;
        Node(const T& v, Node* n) : value(v), next(n) {}
    };
public:
    List() : head_(0), count_(0) {}
    ~List() { clear(); }
    void push(const T& v) { head_ = new Node(v, head_); ++count_; }
    bool pop(T& out) {
        if (!head_) return false;
        Node* n = head_;
        out = n->value;
        head_ = n->next;
        delete n;
        --count_;
        return true;
    }
    void clear() { T dummy; while (pop(dummy)) {} }
    unsigned long count() const { return count_; }
    template <class F> void each(F f) const {
        for (Node* n = head_; n; n = n->next) f(n->value);
    }
private:
    List(const List&);
    List& operator=(const List&);
    Node* head_;
    unsigned long count_;
};
#endif
