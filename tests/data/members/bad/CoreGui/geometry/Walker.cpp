/*
 * Declares Walker in an unnamed namespace and defines its empty Walk() after it.
 */
namespace
{
struct Walker
{
    void Walk();
};
} // namespace

void Walker::Walk()
{
}
