// The business save records as a .NET build of the game declares them, and a small driver that
// writes and reads them with the runtime's BinaryFormatter. The save-file tests compile it with
// -out:Assembly-CSharp.exe so its classes carry the library name the game's files name.
//
//   write SCENARIO FILE   writes the scenario's graph to FILE and prints its dump
//   read FILE             reads FILE and prints its dump (exit code 2 when it cannot)
//   bench ITERATIONS      prints the mean microseconds to write and to read the bench graph
//
// The dump format is shared with graph_dump.cpp: records are numbered in the order they are first
// met, and a record met again prints only its number, which shows the sharing.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

public enum DrugItems { Marijuana = 0, BathSalt = 1, Herion = 2 }

[Serializable]
public class CustomerOrderData {
    public bool IsComplete;
    public int Index;
    public int QuantityOfItemCustomerWants = 1;
    public DrugItems drugType;
}

[Serializable]
public class SupplierOrderData {
    public DrugItems ItemDrug;
    public int QuantityOfItemPlayerWants;
    public int UserOwnedItemQuantity;
    public int Price = 2;
}

[Serializable]
public class DrugItemDataContain {
    public int TotalMailsCounter = 0;
    public List<CustomerOrderData> Container = new List<CustomerOrderData>();
}

[Serializable]
public class PlayerOwnedDrugItems {
    public List<SupplierOrderData> PlayerOwnedItems = new List<SupplierOrderData>();
}

[Serializable]
public class GameData {
    public DrugItemDataContain DataContainerList = new DrugItemDataContain();
    public PlayerOwnedDrugItems PlayerOwnedItemsContainer = new PlayerOwnedDrugItems();
}

public static class SaveInterop {
    static CustomerOrderData Mail(int index, DrugItems drug, int quantity, bool complete) {
        var m = new CustomerOrderData();
        m.Index = index;
        m.drugType = drug;
        m.QuantityOfItemCustomerWants = quantity;
        m.IsComplete = complete;
        return m;
    }

    static SupplierOrderData Entry(DrugItems drug, int wants, int owned, int price) {
        var s = new SupplierOrderData();
        s.ItemDrug = drug;
        s.QuantityOfItemPlayerWants = wants;
        s.UserOwnedItemQuantity = owned;
        s.Price = price;
        return s;
    }

    static object Scenario(string name) {
        var g = new GameData();
        var mails = g.DataContainerList.Container;
        var bag = g.PlayerOwnedItemsContainer.PlayerOwnedItems;
        switch (name) {
        case "empty":
            return g;
        case "mails": {
            // Capacity above the count leaves a run of nulls at the end of the item array.
            var shared = Mail(6, DrugItems.Herion, 3, false);
            mails.Add(shared);
            mails.Add(Mail(5, DrugItems.BathSalt, 1, true));
            mails.Add(null);
            mails.Add(shared);
            mails.Add(Mail(int.MaxValue, (DrugItems)7, int.MinValue, false));
            mails.Add(null);
            mails.Add(null);
            mails.Add(Mail(-1, DrugItems.Marijuana, 0, true));
            g.DataContainerList.TotalMailsCounter = 6;
            var weed = Entry(DrugItems.Marijuana, 0, 12, 2);
            bag.Add(weed);
            bag.Add(Entry(DrugItems.Herion, 4, 0, 9));
            bag.Add(weed);
            return g;
        }
        case "long-null-runs": {
            var list = new List<CustomerOrderData>(700);
            list.Add(Mail(1, DrugItems.BathSalt, 2, false));
            for (int i = 0; i < 300; ++i) list.Add(null);
            list.Add(Mail(2, DrugItems.Herion, 1, false));
            g.DataContainerList.Container = list;
            g.DataContainerList.TotalMailsCounter = 2;
            return g;
        }
        case "null-parts": {
            g.DataContainerList.Container = null;
            g.DataContainerList.TotalMailsCounter = 4;
            g.PlayerOwnedItemsContainer = null;
            return g;
        }
        case "not-game-data":
            return Mail(1, DrugItems.Herion, 1, false);
        case "bench":
            return BenchGraph();
        }
        throw new ArgumentException("unknown scenario " + name);
    }

    static GameData BenchGraph() {
        var g = new GameData();
        for (int i = 1000; i >= 1; --i)
            g.DataContainerList.Container.Add(Mail(i, (DrugItems)(i % 3), 1 + i % 5, i % 4 == 0));
        g.DataContainerList.TotalMailsCounter = 1000;
        g.PlayerOwnedItemsContainer.PlayerOwnedItems.Add(Entry(DrugItems.Marijuana, 0, 5, 2));
        g.PlayerOwnedItemsContainer.PlayerOwnedItems.Add(Entry(DrugItems.BathSalt, 0, 3, 4));
        g.PlayerOwnedItemsContainer.PlayerOwnedItems.Add(Entry(DrugItems.Herion, 0, 1, 8));
        return g;
    }

    static string Dump(GameData g) {
        var sb = new StringBuilder();
        var seen = new Dictionary<object, int>();
        if (g.DataContainerList == null) {
            sb.Append("DataContainerList null\n");
        } else {
            sb.Append("TotalMailsCounter ").Append(g.DataContainerList.TotalMailsCounter).Append('\n');
            var mails = g.DataContainerList.Container;
            if (mails == null) {
                sb.Append("Container null\n");
            } else {
                sb.Append("Container ").Append(mails.Count).Append('\n');
                for (int i = 0; i < mails.Count; ++i) {
                    var m = mails[i];
                    sb.Append("  ").Append(i).Append(' ');
                    if (m == null) { sb.Append("null\n"); continue; }
                    if (Seen(seen, m, sb)) continue;
                    sb.Append(" IsComplete=").Append(m.IsComplete ? "true" : "false")
                      .Append(" Index=").Append(m.Index)
                      .Append(" QuantityOfItemCustomerWants=").Append(m.QuantityOfItemCustomerWants)
                      .Append(" drugType=").Append((int)m.drugType).Append('\n');
                }
            }
        }
        if (g.PlayerOwnedItemsContainer == null) {
            sb.Append("PlayerOwnedItemsContainer null\n");
        } else {
            var bag = g.PlayerOwnedItemsContainer.PlayerOwnedItems;
            if (bag == null) {
                sb.Append("PlayerOwnedItems null\n");
            } else {
                sb.Append("PlayerOwnedItems ").Append(bag.Count).Append('\n');
                for (int i = 0; i < bag.Count; ++i) {
                    var s = bag[i];
                    sb.Append("  ").Append(i).Append(' ');
                    if (s == null) { sb.Append("null\n"); continue; }
                    if (Seen(seen, s, sb)) continue;
                    sb.Append(" ItemDrug=").Append((int)s.ItemDrug)
                      .Append(" QuantityOfItemPlayerWants=").Append(s.QuantityOfItemPlayerWants)
                      .Append(" UserOwnedItemQuantity=").Append(s.UserOwnedItemQuantity)
                      .Append(" Price=").Append(s.Price).Append('\n');
                }
            }
        }
        return sb.ToString();
    }

    // Prints the record's number; true when it was met before and so needs no fields.
    static bool Seen(Dictionary<object, int> seen, object record, StringBuilder sb) {
        int number;
        if (seen.TryGetValue(record, out number)) {
            sb.Append('#').Append(number).Append('\n');
            return true;
        }
        number = seen.Count;
        seen.Add(record, number);
        sb.Append('#').Append(number);
        return false;
    }

    static int Bench(int iterations) {
        var g = BenchGraph();
        var f = new BinaryFormatter();
        byte[] bytes = null;
        for (int i = 0; i < 5; ++i) {
            var warm = new MemoryStream();
            f.Serialize(warm, g);
            bytes = warm.ToArray();
            f.Deserialize(new MemoryStream(bytes));
        }
        var clock = Stopwatch.StartNew();
        for (int i = 0; i < iterations; ++i) {
            var ms = new MemoryStream();
            f.Serialize(ms, g);
            bytes = ms.ToArray();
        }
        double writeUs = clock.Elapsed.TotalMilliseconds * 1000.0 / iterations;
        clock.Restart();
        for (int i = 0; i < iterations; ++i)
            f.Deserialize(new MemoryStream(bytes));
        double readUs = clock.Elapsed.TotalMilliseconds * 1000.0 / iterations;
        Console.WriteLine("write_us " + writeUs.ToString("F1", System.Globalization.CultureInfo.InvariantCulture));
        Console.WriteLine("read_us " + readUs.ToString("F1", System.Globalization.CultureInfo.InvariantCulture));
        Console.WriteLine("bytes " + bytes.Length);
        return 0;
    }

    public static int Main(string[] args) {
        if (args.Length == 3 && args[0] == "write") {
            object graph = Scenario(args[1]);
            using (var file = File.Create(args[2]))
                new BinaryFormatter().Serialize(file, graph);
            var g = graph as GameData;
            Console.Write(g != null ? Dump(g) : "not a GameData\n");
            return 0;
        }
        if (args.Length == 2 && args[0] == "read") {
            try {
                object graph;
                using (var file = File.OpenRead(args[1]))
                    graph = new BinaryFormatter().Deserialize(file);
                var g = graph as GameData;
                if (g == null) {
                    Console.Write("not a GameData\n");
                    return 2;
                }
                Console.Write(Dump(g));
                return 0;
            } catch (Exception e) {
                Console.Write("unreadable: " + e.GetType().Name + ": " + e.Message + "\n");
                return 2;
            }
        }
        if (args.Length == 2 && args[0] == "bench")
            return Bench(int.Parse(args[1]));
        Console.Error.WriteLine("usage: write SCENARIO FILE | read FILE | bench ITERATIONS");
        return 1;
    }
}
