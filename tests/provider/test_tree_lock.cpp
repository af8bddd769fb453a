/*
 * Exercises the lock around the adapter tree through its scoped guards: nesting on one thread,
 * sharing between readers, the exclusion of writers, and a list rebuilt under its readers.
 * heldByThisThread reports the calling thread's own hold as 0 for none, 1 for shared and 2 for
 * exclusive. A thread that holds the lock exclusively may take either guard again, but one that
 * holds it shared must not ask for the exclusive guard.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "prvdr.h"

namespace {

TEST(TreeLock, GuardsNestOnOneThread)
{
    EXPECT_EQ(0, KrbnFcTreeLock::heldByThisThread());
    {
        KrbnFcTreeWriteGuard write;
        EXPECT_EQ(2, KrbnFcTreeLock::heldByThisThread());
        {
            KrbnFcTreeReadGuard read; // a provider call made during a load
            KrbnFcTreeWriteGuard again;
            EXPECT_EQ(2, KrbnFcTreeLock::heldByThisThread());
        }
        // The end of the inner guards must not release or lower the outer hold.
        EXPECT_EQ(2, KrbnFcTreeLock::heldByThisThread());
    }
    EXPECT_EQ(0, KrbnFcTreeLock::heldByThisThread());
    {
        KrbnFcTreeReadGuard outer;
        KrbnFcTreeReadGuard inner;
        EXPECT_EQ(1, KrbnFcTreeLock::heldByThisThread());
    }
    EXPECT_EQ(0, KrbnFcTreeLock::heldByThisThread());
}

TEST(TreeLock, ReadersShareAndWritersWait)
{
    std::atomic<int> stage{0};
    // Held through a pointer so that the delete below can release the lock in mid-test, while the
    // writer waits.
    KrbnFcTreeReadGuard *held = new KrbnFcTreeReadGuard;

    // A second reader gets in while the first holds the lock.
    std::thread reader([&] {
        KrbnFcTreeReadGuard read;
        stage = 1;
    });
    reader.join();
    EXPECT_EQ(1, stage.load());

    std::atomic<bool> wrote{false};
    std::thread writer([&] {
        KrbnFcTreeWriteGuard write;
        wrote = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(wrote.load()); // the refresh waits for the reader
    delete held;
    writer.join();
    EXPECT_TRUE(wrote.load());
}

TEST(TreeLock, UpgradeFromSharedIsRefused)
{
    // The statement runs in a child process, so the lock taken there is not held in this one.
    EXPECT_DEATH(
        {
            KrbnFcTreeReadGuard read;
            KrbnFcTreeWriteGuard write;
        },
        "");
}

// A refresh frees and rebuilds a list while two readers walk it.
TEST(TreeLock, RefreshWhileReadersWalk)
{
    struct Node {
        int value;
        Node *next;
    };
    auto build = [] {
        Node *head = nullptr;
        // The values 0 to 15 add up to 120, the sum each walk expects.
        for (int i = 0; i < 16; i++)
            head = new Node{i, head};
        return head;
    };
    auto release = [](Node *n) {
        while (n != nullptr) {
            Node *next = n->next;
            delete n;
            n = next;
        }
    };
    Node *tree = build();
    std::atomic<bool> stop{false};
    std::atomic<long> walks{0};

    auto walker = [&] {
        while (!stop) {
            KrbnFcTreeReadGuard read;
            int sum = 0;
            for (Node *n = tree; n != nullptr; n = n->next)
                sum += n->value;
            EXPECT_EQ(120, sum);
            walks++;
        }
    };
    std::thread a(walker), b(walker);
    for (int i = 0; i < 2000; i++) {
        KrbnFcTreeWriteGuard write;
        release(tree);
        tree = build();
    }
    stop = true;
    // Both walkers must have ended before the last release, which is made without a guard.
    a.join();
    b.join();
    release(tree);
    EXPECT_GT(walks.load(), 0);
}

} // namespace
