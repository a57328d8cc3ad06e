// Writes the stream in runtime_sample.inc: one graph that uses every record kind the reader takes,
// written by the .NET runtime's BinaryFormatter under Mono. Regenerate with
//   mcs -out:Sample.exe runtime_sample.cs && mono Sample.exe sample.bin && xxd -i < sample.bin
using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;

public enum Mood { Calm = 0, Angry = 5 }

[Serializable]
public struct Point {
    public int X;
    public short Y;
}

[Serializable]
public class Node {
    public string Name;
    public Node Next;
    public object Boxed;
    public int[] Numbers;
    public string[] Words;
    public object[] Things;
    public Node[] Children;
    public List<int> Counts;
    public Point Where;
    public Mood Mood;
    public double Weight;
    public long Big;
    public bool Flag;
    public char Letter;
    public decimal Money;
}

public static class Sample {
    public static void Main(string[] args) {
        var root = new Node();
        var leaf = new Node();
        root.Name = "root";
        leaf.Name = "leaf";
        root.Next = leaf;
        leaf.Next = root;
        root.Boxed = 42;
        root.Numbers = new int[] { 1, -2, 3 };
        root.Words = new string[] { "x", null, root.Name };
        root.Things = new object[] { 7L, leaf.Name, null, null, null, leaf };
        root.Children = new Node[300];
        root.Children[0] = leaf;
        root.Counts = new List<int> { 10, 20 };
        root.Where = new Point { X = 3, Y = -4 };
        leaf.Where = new Point { X = -5, Y = 6 };
        root.Mood = Mood.Angry;
        root.Weight = 2.5;
        root.Big = -9000000000L;
        root.Flag = true;
        root.Letter = '\u00e9';
        root.Money = 1.5m;
        using (var file = File.Create(args[0]))
            new BinaryFormatter().Serialize(file, root);
    }
}
